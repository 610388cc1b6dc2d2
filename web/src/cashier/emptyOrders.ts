import { ApiError } from '../api/client';
import type { Order } from '../api/contract/orders';
import { completeEmptyOrder, loadOrderById } from './api';
import type { CashierStore } from './CashierStore';

/** An order with nothing on it: open, no bill, every line cancelled (or none). */
export const releasable = (order: Pick<Order, 'status' | 'bill' | 'items'>) =>
  order.status === 'open' && !order.bill && (order.items ?? []).every((line) => line.status === 'cancelled');

const running = new WeakMap<CashierStore, Set<string>>();
const owners = new WeakMap<CashierStore, string>();

export const TAPPED_PREFIX = 'tavolen.tappedOrders.';

/**
 * Ties the store's tapped orders to the user's own storage: orders left when
 * the window closed are there at the next opening, to be released then.
 */
export function keepTapped(store: CashierStore, userId: string): void {
  owners.set(store, userId);
  try {
    const saved: unknown = JSON.parse(localStorage.getItem(TAPPED_PREFIX + userId) ?? '[]');
    if (Array.isArray(saved)) for (const id of saved) if (typeof id === 'string') store.tapped.add(id);
  } catch {
    // Nothing kept: only this opening's taps are known.
  }
}

function saveTapped(store: CashierStore): void {
  const userId = owners.get(store);
  if (userId === undefined) return;
  try {
    if (store.tapped.size === 0) localStorage.removeItem(TAPPED_PREFIX + userId);
    else localStorage.setItem(TAPPED_PREFIX + userId, JSON.stringify([...store.tapped]));
  } catch {
    // The set still serves this opening.
  }
}

/** An order opened by a tap on a free table. */
export function addTapped(store: CashierStore, orderId: string): void {
  store.tapped.add(orderId);
  saveTapped(store);
}

/**
 * Releases the tapped orders among `ids` that are still empty. An order that
 * got items, or is gone, leaves the set; one whose release failed stays in it,
 * so the next back, the next opening of the layout or the sign-out tries again.
 * Answers whether anything was released.
 */
export async function releaseTapped(store: CashierStore, ids: Iterable<string>): Promise<boolean> {
  const busy = running.get(store) ?? new Set<string>();
  running.set(store, busy);
  let released = false;
  for (const id of [...ids]) {
    if (!store.tapped.has(id) || busy.has(id)) continue;
    busy.add(id);
    try {
      const order = await loadOrderById(id);
      if (releasable(order)) {
        await completeEmptyOrder(order);
        released = true;
      }
      store.tapped.delete(id);
    } catch (failure) {
      // Kept for the next try, unless the main PC no longer has the order.
      if (failure instanceof ApiError && failure.status === 404) store.tapped.delete(id);
    } finally {
      busy.delete(id);
    }
  }
  saveTapped(store);
  return released;
}

/** Every tapped order but the one open now. */
export const leftTapped = (store: CashierStore) => [...store.tapped].filter((id) => id !== store.openOrderId);

/** Before the user leaves Cashier Control: release every tapped order, waiting at most `limitMs`. */
export function releaseBeforeLeaving(store: CashierStore, limitMs = 4000): Promise<void> {
  if (store.tapped.size === 0) return Promise.resolve();
  return Promise.race([releaseTapped(store, store.tapped).then(() => undefined), new Promise<void>((done) => setTimeout(done, limitMs))]);
}
