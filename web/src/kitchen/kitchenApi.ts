import { apiList, apiPost, pathPart } from '../api/client';
import type {
  KitchenCancelRequest,
  KitchenResolveRequest,
  KitchenStatus,
  KitchenTicket,
  KitchenTicketStatusRequest,
} from '../api/contract';
import { writeOrRecheck } from '../api/lostAnswer';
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

export const resolveOnce = (id: string, body: KitchenResolveRequest) =>
  writeOrRecheck<unknown>(
    () => resolveCancelRequest(id, body),
    async () => ((await loadCancelRequests()).some((r) => r.id === id) ? null : true),
    { maybe: 'the cancel request may have been answered', check: 'Look at the ticket before you answer it again.' },
  );
