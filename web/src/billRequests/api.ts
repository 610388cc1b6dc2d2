import { apiList, apiPost, pathPart } from '../api/client';
import type { BillRequest } from '../api/contract/billRequests';
import { HoldsOtherwise, writeOrRecheck } from '../api/lostAnswer';
import { signedIn } from '../owed/signedIn';

export const loadBillRequests = () => apiList<BillRequest>('/api/v1/bill-requests?status=active');

// After a lost answer the active list says whether the request was taken or turned down.

/** Taken by this person (`me`, as the main PC names them) is done; taken first by another cashier is said, as the main PC says it. */
export const acceptBillRequest = (id: string, me: string | null = signedIn()?.name ?? null) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/bill-requests/${pathPart(id)}/accept`, {}),
    async () => {
      const request = (await loadBillRequests()).find((r) => r.id === id && r.status === 'accepted');
      if (!request) return null;
      if (request.acceptedByName !== me) throw new HoldsOtherwise(`${request.acceptedByName || 'Another cashier'} is already making this bill.`);
      return true;
    },
    { maybe: 'the bill request may have been taken', check: 'Look at the bill requests before you take it.' },
  );

export const rejectBillRequest = (id: string, reason: string) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/bill-requests/${pathPart(id)}/reject`, { reason }),
    async () => ((await loadBillRequests()).some((r) => r.id === id) ? null : true),
    { maybe: 'the bill request may have been turned down', check: 'Look at the bill requests before you turn it down again.' },
  );
