// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { fakeFetch, line, order } from '../../test/orderFixtures';
import { newCashierStore } from './CashierStore';
import { addTapped, keepTapped, leftTapped, releaseTapped, TAPPED_PREFIX } from './emptyOrders';

const storeWith = (...ids: string[]) => {
  const store = newCashierStore();
  for (const id of ids) store.tapped.add(id);
  return store;
};

describe('releasing empty orders opened by a tap', () => {
  it('completes an empty order, keeps one that got dishes, and forgets both', async () => {
    const orders: Record<string, ReturnType<typeof order>> = {
      'ord-a': order({ id: 'ord-a', version: 3, items: [line({ status: 'cancelled' })] }),
      'ord-b': order({ id: 'ord-b', items: [line({ status: 'new' })] }),
    };
    const server = fakeFetch((call) => ({ body: orders[call.path.split('/')[4]] }));
    const store = storeWith('ord-a', 'ord-b');
    expect(await releaseTapped(store, ['ord-a', 'ord-b'])).toBe(true);
    expect(server.writes()).toEqual([{ method: 'POST', path: '/api/v1/orders/ord-a/complete', body: { expectedVersion: 3 } }]);
    expect(store.tapped.size).toBe(0);
  });

  it('keeps an order whose release failed for the next try, and leaves alone what was not tapped', async () => {
    let refuse = true;
    const server = fakeFetch((call) => {
      if (call.method === 'POST' && refuse) return { status: 503, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'No answer.' } } };
      return { body: order({ id: 'ord-a', items: [] }) };
    });
    const store = storeWith('ord-a');
    expect(await releaseTapped(store, ['ord-a', 'ord-x'])).toBe(false);
    expect(store.tapped.has('ord-a')).toBe(true);
    expect(server.calls.filter((c) => c.path.includes('ord-x'))).toEqual([]);
    refuse = false;
    expect(await releaseTapped(store, store.tapped)).toBe(true);
    expect(store.tapped.size).toBe(0);
  });

  it('forgets an order the main PC no longer has, and never counts the open one as left', async () => {
    fakeFetch(() => ({ status: 404, body: { error: { code: 'NOT_FOUND', message: 'No such order.' } } }));
    const store = storeWith('ord-gone', 'ord-open');
    store.openOrderId = 'ord-open';
    expect(leftTapped(store)).toEqual(['ord-gone']);
    await releaseTapped(store, leftTapped(store));
    expect([...store.tapped]).toEqual(['ord-open']);
  });

  it('keeps the tapped orders in the user’s storage, so a closed window leaves them for the next opening', async () => {
    localStorage.removeItem(TAPPED_PREFIX + 'u-1');
    const first = newCashierStore();
    keepTapped(first, 'u-1');
    addTapped(first, 'ord-a');

    const next = newCashierStore();
    keepTapped(next, 'u-1');
    expect([...next.tapped]).toEqual(['ord-a']);
    const other = newCashierStore();
    keepTapped(other, 'u-2');
    expect(other.tapped.size).toBe(0);

    fakeFetch(() => ({ body: order({ id: 'ord-a', items: [] }) }));
    await releaseTapped(next, leftTapped(next));
    expect(localStorage.getItem(TAPPED_PREFIX + 'u-1')).toBeNull();
  });
});
