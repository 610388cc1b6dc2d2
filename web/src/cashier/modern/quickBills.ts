
/** An empty quick bill whose release did not go through yet. */
export interface LeftOpen {
  id: string;
  orderNumber: number;
}

export const LEFT_OPEN_PREFIX = 'tavolen.quickBills.leftOpen.';

/** A quick bill left with nothing on it is released; one with items or a bill stays. */
export { releasable } from '../emptyOrders';

export function readLeftOpen(userId: string): LeftOpen[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(LEFT_OPEN_PREFIX + userId) ?? '[]');
    if (!Array.isArray(value)) return [];
    return value.filter(
      (e): e is LeftOpen => typeof e === 'object' && e !== null && typeof e.id === 'string' && typeof e.orderNumber === 'number',
    );
  } catch {
    return [];
  }
}

export function writeLeftOpen(userId: string, list: readonly LeftOpen[]): void {
  try {
    if (list.length === 0) localStorage.removeItem(LEFT_OPEN_PREFIX + userId);
    else localStorage.setItem(LEFT_OPEN_PREFIX + userId, JSON.stringify(list));
  } catch {
    // The list still shows while the layout stays.
  }
}
