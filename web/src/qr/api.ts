import { apiPost, pathPart } from '../api/client';

export const acceptQrOrder = (id: string) => apiPost(`/api/v1/qr/orders/${pathPart(id)}/accept`, {});
export const rejectQrOrder = (id: string, reason: string) => apiPost(`/api/v1/qr/orders/${pathPart(id)}/reject`, { reason });
