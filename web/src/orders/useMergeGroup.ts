import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { MergeGroup, Order } from '../api/contract/orders';
import { loadMergeGroup } from './api';

/** Whether an order may be merged with other tables at all. */
export const canMergeTables = (order: Order | null, can: (p: string) => boolean) =>
  order !== null && order.orderType === 'dine_in' && order.status !== 'cancelled' && (can('bills.merge') || can('bills.settle'));

export type MergeState =
  | { kind: 'none' }
  | { kind: 'loading' }
  | { kind: 'group'; group: MergeGroup }
  /** The load failed: whether the order is merged is unknown, so nothing may be billed on it. */
  | { kind: 'unknown'; message: string };

/** The merge group of an open dine-in order, kept with the order id it was loaded for. */
export function useMergeGroup(order: Order | null, allowed: boolean): { state: MergeState; reload: () => void } {
  const [loaded, setLoaded] = useState<{ key: string; state: MergeState } | null>(null);
  const [counter, setCounter] = useState(0);
  const wanted = allowed && order !== null && order.status === 'open' && order.orderType === 'dine_in';
  const id = order?.id ?? '';
  const key = `${id}:${order?.version ?? 0}:${counter}`;

  useEffect(() => {
    if (!wanted) return;
    let current = true;
    loadMergeGroup(id).then(
      (group) => current && setLoaded({ key, state: group ? { kind: 'group', group } : { kind: 'none' } }),
      (failure) => current && setLoaded({ key, state: { kind: 'unknown', message: errorText(failure) } }),
    );
    return () => {
      current = false;
    };
  }, [wanted, id, key]);

  const reload = useCallback(() => setCounter((n) => n + 1), []);
  if (!wanted) return { state: { kind: 'none' }, reload };
  // Between two loads of the same order the last answer stays on screen.
  if (loaded && loaded.key.startsWith(`${id}:`)) return { state: loaded.key === key || loaded.state.kind !== 'unknown' ? loaded.state : { kind: 'loading' }, reload };
  return { state: { kind: 'loading' }, reload };
}
