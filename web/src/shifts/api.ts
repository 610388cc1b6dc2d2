import { apiObject, apiRequest } from '../api/client';
import type { OpenShiftBody, ShiftCurrent } from '../api/contract/shifts';

export const loadCurrentShift = () => apiObject<ShiftCurrent>('GET', '/api/v1/shifts/current');

export const openShift = (openingCashMinor: number) => apiRequest('POST', '/api/v1/shifts', { openingCashMinor } satisfies OpenShiftBody);
