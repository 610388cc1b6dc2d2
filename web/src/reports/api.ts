import { apiGet, apiObject } from '../api/client';
import type { DeliveryReport, ListReport, ListReportKind, PosSummary, ReportWaiter } from '../api/contract';

const rangeQuery = (from: string, to: string, extra: Record<string, string> = {}) => new URLSearchParams({ from, to, ...extra }).toString();

export const loadSummary = (from: string, to: string) => apiObject<PosSummary>('GET', `/api/v1/reports/pos?${rangeQuery(from, to)}`);

/** The waiter applies to the list reports only, and only when one is chosen. */
export const loadListReport = (kind: ListReportKind, from: string, to: string, waiterId: string) =>
  apiObject<ListReport>('GET', `/api/v1/reports/pos/list/${encodeURIComponent(kind)}?${rangeQuery(from, to, waiterId ? { waiterId } : {})}`);

/** Anything but a list (or a failure) is no waiters. */
export async function loadWaiters(): Promise<ReportWaiter[]> {
  try {
    const answer = await apiGet('/api/v1/reports/pos/waiters');
    return Array.isArray(answer) ? (answer as ReportWaiter[]) : [];
  } catch {
    return [];
  }
}

export const loadDeliveryReport = (from: string, to: string) => apiObject<DeliveryReport>('GET', `/api/v1/delivery-fee/reports?${rangeQuery(from, to)}`);
