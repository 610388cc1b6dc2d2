import { apiList, apiPost, pathPart } from '../api/client';
import type {
  KitchenCancelRequest,
  KitchenResolveRequest,
  KitchenStatus,
  KitchenTicket,
  KitchenTicketStatusRequest,
} from '../api/contract';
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
