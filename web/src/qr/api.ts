import { apiList, apiPost, pathPart } from '../api/client';
import type { TableQrOrder } from '../api/contract/qr';
import { writeOrRecheck } from '../api/lostAnswer';

/** The table QR orders of the last while. */
export const loadTableQrOrders = () => apiList<TableQrOrder>('/api/v1/qr/orders?scope=recent');

/** After a lost answer the list says whether the order was decided. */
const decided = (id: string, done: (status: string) => boolean) => async () =>
  (await loadTableQrOrders()).find((q) => q.id === id && done(q.status)) ?? null;

export const acceptQrOrder = (id: string) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/qr/orders/${pathPart(id)}/accept`, {}),
    decided(id, (status) => !['received', 'rejected', 'cancelled'].includes(status)),
    { maybe: 'the QR order may have been accepted', check: 'Look at the QR orders before you accept it again.' },
  );

export const rejectQrOrder = (id: string, reason: string) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/qr/orders/${pathPart(id)}/reject`, { reason }),
    decided(id, (status) => status === 'rejected'),
    { maybe: 'the QR order may have been rejected', check: 'Look at the QR orders before you reject it again.' },
  );
