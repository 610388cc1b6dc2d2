import type { BillRequest } from '../api/contract/billRequests';

const ORDER_STATUS_LABELS: Record<string, string> = {
  free: 'Free',
  occupied: 'Occupied',
  order_sent: 'Order sent',
  food_ready: 'Food ready',
  bill_requested: 'Bill requested',
  bill_generated: 'Bill generated',
  payment_pending: 'Payment pending',
  paid: 'Paid',
};

export const orderStatusLabel = (status: string) => (Object.hasOwn(ORDER_STATUS_LABELS, status) ? ORDER_STATUS_LABELS[status] : status);

/** "just now" below half a minute, else whole minutes rounded. */
export function requestAge(requestedAt: string, now: Date): string {
  const ms = now.getTime() - Date.parse(requestedAt);
  if (!Number.isFinite(ms) || ms < 30_000) return 'just now';
  return `${Math.round(ms / 60_000)} min ago`;
}

export const tableOf = (request: Pick<BillRequest, 'tableName'>) => request.tableName || '—';

/** The first waiting request this load brought, or none; the first load only tells what was there. */
export function newRequest(list: readonly BillRequest[], seenBefore: ReadonlySet<string> | null): BillRequest | null {
  if (seenBefore === null) return null;
  return list.find((r) => r.status === 'pending' && !seenBefore.has(r.id)) ?? null;
}
