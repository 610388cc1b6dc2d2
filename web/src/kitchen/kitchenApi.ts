import { apiList, apiPost, pathPart } from '../api/client';
import type {
  KitchenCancelRequest,
  KitchenResolveRequest,
  KitchenStatus,
  KitchenTicket,
  KitchenTicketStatusRequest,
} from '../api/contract';
import type { Order } from '../api/contract/orders';
import { HoldsOtherwise, writeOrRecheck } from '../api/lostAnswer';
import { lineHistory } from '../orders/api';
import { RECENT_MINUTES } from './steps';

const KITCHEN = '/api/v1/kitchen';

export function ticketsPath(section: string | null): string {
  const query = new URLSearchParams();
  if (section !== null) query.set('section', section);
  query.set('recentMinutes', String(RECENT_MINUTES));
  return `${KITCHEN}/tickets?${query}`;
}

export const loadTickets = (section: string | null) => apiList<KitchenTicket>(ticketsPath(section));

export const loadCancelRequests = () => apiList<KitchenCancelRequest>(`${KITCHEN}/changes`);

export const moveLine = (id: string, status: KitchenStatus) => apiPost(`${KITCHEN}/lines/${pathPart(id)}/status`, { status });

export const moveTicket = (id: string, body: KitchenTicketStatusRequest) =>
  apiPost(`${KITCHEN}/tickets/${pathPart(id)}/status`, body);

export const resolveCancelRequest = (id: string, body: KitchenResolveRequest) =>
  apiPost(`${KITCHEN}/changes/${pathPart(id)}/resolve`, body);

const RANK: Record<KitchenStatus, number> = { sent: 0, preparing: 1, ready: 2, served: 3 };
const reached = (status: KitchenStatus, asked: KitchenStatus) => RANK[status] >= RANK[asked];

// After a lost answer the tickets say whether the step was taken: the screen then shows it without a failure.

export const moveLineOnce = (id: string, status: KitchenStatus) =>
  writeOrRecheck<unknown>(
    () => moveLine(id, status),
    async () => ((await loadTickets(null)).some((t) => t.lines.some((l) => l.id === id && reached(l.status, status))) ? true : null),
    { maybe: 'the dish may have been moved on', check: 'Look at the ticket before you tap it again.' },
  );

export const moveTicketOnce = (id: string, body: KitchenTicketStatusRequest) =>
  writeOrRecheck<unknown>(
    () => moveTicket(id, body),
    async () => {
      const ticket = (await loadTickets(body.section)).find((t) => t.id === id);
      return ticket && ticket.lines.length > 0 && ticket.lines.every((l) => reached(l.status, body.status)) ? true : null;
    },
    { maybe: 'the ticket may have been moved on', check: 'Look at the ticket before you press again.' },
  );

const DECIDED = { accept: 'accepted', reject: 'rejected' } as const;

/** What a cancel request holds when another screen, or the cashier, got to it first. */
export function decidedFirstText(status: string, request: Pick<KitchenCancelRequest, 'quantity' | 'itemName'>): string {
  const dish = `${request.quantity} × ${request.itemName}`;
  if (status === 'accepted') return `Another kitchen screen answered this cancel request first: stopped, ${dish} is cancelled.`;
  if (status === 'rejected') return `Another kitchen screen answered this cancel request first: ${dish} was already made and stays on the order.`;
  if (status === 'withdrawn') return `The cashier took this cancel request back first: ${dish} stays on the order.`;
  return `This cancel request is ${status} now.`;
}

/**
 * Answers a cancel request. After a lost answer: still waiting is not made;
 * decided, the dish's history says how: the decision this press asked is done,
 * another screen's other decision (or the cashier's take-back) is said.
 */
export const resolveOnce = (request: KitchenCancelRequest, body: KitchenResolveRequest) =>
  writeOrRecheck<unknown>(
    () => resolveCancelRequest(request.id, body),
    async () => {
      if ((await loadCancelRequests()).some((r) => r.id === request.id)) return null;
      const order = (await apiList<Order>('/api/v1/orders')).find((o) => o.orderNumber === request.orderNumber && o.items.some((l) => l.id === request.lineId));
      const decided = order && (await lineHistory(order, request.lineId)).requests.find((r) => r.id === request.id);
      if (!decided) throw new Error('The decision could not be read.');
      if (decided.status === DECIDED[body.decision]) return true;
      throw new HoldsOtherwise(decidedFirstText(decided.status, request));
    },
    { maybe: 'the cancel request may have been answered', check: 'Look at the ticket before you answer it again.' },
  );
