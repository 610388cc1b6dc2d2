import { useEffect, useState, type ReactNode } from 'react';
import { errorText } from '../api/client';
import type { Order } from '../api/contract/orders';
import { loadMergeGroup } from '../orders/api';

type Check = { kind: 'checking' } | { kind: 'alone' } | { kind: 'merged'; names: string } | { kind: 'unknown'; message: string };

export const mergedText = (names: string) =>
  `${names} are merged: their one bill is made for the tables together, never for one of them. Close this and press Bill & pay on the order.`;

/**
 * Before the checkout bills a dine-in order by itself: a table merged with
 * others is billed only together with them (Bill & pay on the order), so the
 * checkout makes no bill for it; while that cannot be read, none either.
 */
export function MergedBillGate({ order, onClose, children }: { order: Pick<Order, 'id' | 'orderType'>; onClose: () => void; children: ReactNode }) {
  const wanted = order.orderType === 'dine_in';
  const [tries, setTries] = useState(0);
  const [check, setCheck] = useState<{ key: string; value: Check } | null>(null);
  const key = `${order.id}:${tries}`;

  useEffect(() => {
    if (!wanted) return;
    let current = true;
    loadMergeGroup(order.id).then(
      (group) => current && setCheck({ key, value: group ? { kind: 'merged', names: group.members.map((m) => m.tableName).join(' + ') } : { kind: 'alone' } }),
      (failure) => current && setCheck({ key, value: { kind: 'unknown', message: errorText(failure) } }),
    );
    return () => {
      current = false;
    };
  }, [wanted, order.id, key]);

  if (!wanted) return <>{children}</>;
  const value: Check = check?.key === key ? check.value : { kind: 'checking' };
  if (value.kind === 'alone') return <>{children}</>;
  if (value.kind === 'checking') {
    return (
      <p className="make-bill make-bill--busy" role="status">
        Checking whether this table is merged with others…
      </p>
    );
  }
  return (
    <div className="make-bill">
      <p className={value.kind === 'merged' ? 'make-bill__held' : 'error-text'} role="alert">
        {value.kind === 'merged' ? mergedText(value.names) : value.message}
      </p>
      <div className="dialog__actions">
        <button type="button" className={value.kind === 'merged' ? undefined : 'secondary'} onClick={onClose}>
          Close
        </button>
        {value.kind === 'unknown' && (
          <button type="button" onClick={() => setTries((n) => n + 1)}>
            Try again
          </button>
        )}
      </div>
    </div>
  );
}
