import { apiObject } from '../api/client';
import type { OnlineOrdersSummary } from '../api/contract/onlineOrders';
import { usePoll } from '../api/usePoll';
import { useNotices, type Reloadable } from './notices';

const load = () => apiObject<OnlineOrdersSummary>('GET', '/api/v1/online-orders/summary');
const KINDS = ['online_orders.changed', 'resync'] as const;

export function useOnlineSummarySource(): Reloadable & { summary: OnlineOrdersSummary | null } {
  const { value, reload } = usePoll(true, load);
  return { summary: value, reload, kinds: KINDS };
}

/** How many Swiggy and Zomato orders wait for an answer, and whether online ordering is on. */
export function useOnlineSummary(): OnlineOrdersSummary | null {
  const source = useOnlineSummarySource();
  useNotices(source);
  return source.summary;
}
