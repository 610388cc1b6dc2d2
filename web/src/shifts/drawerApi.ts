import { apiObject, apiRequest, pathPart } from '../api/client';
import type { CashMoveBody, CloseShiftBody, ShiftReport } from '../api/contract/shifts';

const shiftPath = (id: string) => `/api/v1/shifts/${pathPart(id)}`;

export const loadShiftReport = (id: string) => apiObject<ShiftReport>('GET', shiftPath(id));

export const moveCash = (id: string, body: CashMoveBody) => apiRequest('POST', `${shiftPath(id)}/cash`, body);

/** Answers the report of the closed shift. */
export const closeShift = (id: string, body: CloseShiftBody) => apiObject<ShiftReport>('POST', `${shiftPath(id)}/close`, body);
