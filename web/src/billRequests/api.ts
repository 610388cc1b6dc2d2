import { apiList, apiPost, pathPart } from '../api/client';
import type { BillRequest } from '../api/contract/billRequests';

export const loadBillRequests = () => apiList<BillRequest>('/api/v1/bill-requests?status=active');
export const acceptBillRequest = (id: string) => apiPost(`/api/v1/bill-requests/${pathPart(id)}/accept`, {});
export const rejectBillRequest = (id: string, reason: string) => apiPost(`/api/v1/bill-requests/${pathPart(id)}/reject`, { reason });
