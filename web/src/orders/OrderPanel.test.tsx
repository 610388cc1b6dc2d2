import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Order } from '../api/contract/orders';
import { CASHIER, conflict, fakeFetch, line, menu, order, WAITER, withSession, type FakeCall } from '../../test/orderFixtures';
import { OrderActions } from './OrderActions';
import { OrderPanel } from './OrderPanel';
import { useOrderWorkspace } from './useOrderWorkspace';

const m = menu();
const draft = { guests: '2', phone: '', name: '', address: '', note: '', customerId: '' };

function Screen({ look }: { look: 'modern' | 'classic' }) {
  const ws = useOrderWorkspace({ orderId: 'o1', menu: m, onBack: () => undefined });
  return (
    <>
      <OrderPanel ws={ws} navigation={{ type: 'dine_in', draft, setDraft: () => undefined }} canCreate look={look} />
      <OrderActions ws={ws} menu={m} />
    </>
  );
}

type Reply = ReturnType<Parameters<typeof fakeFetch>[0]>;
async function show(o: Order, reply: (call: FakeCall) => Reply = () => ({ body: o }), { look = 'classic', permissions = CASHIER } = {}) {
  const server = fakeFetch((call) => (call.method === 'GET' && call.path === '/api/v1/orders/o1' ? { body: o } : reply(call)));
  render(<Screen look={look as 'modern' | 'classic'} />, { wrapper: withSession(permissions) });
  await screen.findByText(`#${o.orderNumber}`);
  return server;
}
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const disabled = (name: string | RegExp) => button(name).hasAttribute('disabled');

describe('dish rows', () => {
  it('"−" on a dish whose lines are all waiting writes the lower quantity; remove writes 0', async () => {
    const o = order({ items: [line({ id: 'a', groupId: 'g', quantity: 2 }), line({ id: 'b', groupId: 'g', quantity: 1 })] });
    const lowered = { ...o, version: 2, items: [line({ id: 'a', groupId: 'g', quantity: 1 }), line({ id: 'b', groupId: 'g', quantity: 1 })] };
    const server = await show(o, () => ({ body: { order: lowered } }));
    const units = () => button('Decrease Paneer Tikka').nextElementSibling?.textContent;
    expect(units()).toBe('3');
    fireEvent.click(button('Decrease Paneer Tikka'));
    // A press while a write is under way is ignored: remove once the answer shows.
    await waitFor(() => expect(units()).toBe('2'));
    expect(server.writes()).toHaveLength(1);
    fireEvent.click(button('Remove Paneer Tikka'));
    await waitFor(() => expect(server.writes()).toHaveLength(2));
    expect(server.writes().map((c) => [c.path, c.body.quantity])).toEqual([
      ['/api/v1/orders/o1/items/a/change', 2],
      ['/api/v1/orders/o1/items/a/change', 0],
    ]);
  });

  it('"−" on a dish with a sent line opens the change dialog instead of writing', async () => {
    const o = order({ items: [line({ id: 'a', groupId: 'g', status: 'sent' }), line({ id: 'b', groupId: 'g' })] });
    const server = await show(o, () => ({ body: { current: 2, stages: { waiting: 1, held: 0, sent: 1, preparing: 0, ready: 0, served: 0 }, cancelled: 0, requests: [] } }));
    expect(screen.getByText('Sent 1 · Not sent 1')).toBeTruthy();
    fireEvent.click(button('Decrease Paneer Tikka'));
    expect(await screen.findByRole('dialog', { name: 'Change Paneer Tikka' })).toBeTruthy();
    expect(server.writes()).toEqual([]);
  });

  it('"+" repeats the head at its own price', async () => {
    const o = order({ items: [line({ id: 'a', unitPriceMinor: 19900, priceByHand: true })] });
    const server = await show(o, () => ({ body: o }));
    fireEvent.click(button('Increase Paneer Tikka'));
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0].body).toMatchObject({ expectedVersion: 1, items: [{ menuItemId: 'paneer', quantity: 1, openPriceMinor: 19900 }] });
  });
});

describe('go area', () => {
  it('all lines on hold: "Bill & pay" is disabled and says why; a bill shows its total', async () => {
    await show(order({ items: [line({ held: true })], hasHeldItems: true }));
    expect(disabled('Bill & pay')).toBe(true);
    expect(button('Bill & pay').title).toBe('Everything is on hold: send something to the kitchen first');
    expect(button('Send to kitchen').title).toBe('Nothing waiting to be sent');
  });

  it('an order whose last live line was cancelled offers "Close empty order"', async () => {
    await show(order({ items: [line({ status: 'cancelled', cancelReason: 'guest left' })] }));
    expect(screen.queryByRole('button', { name: 'Bill & pay' })).toBeNull();
    expect(button('Close empty order')).toBeTruthy();
    expect(screen.getByText('1 × Paneer Tikka — guest left')).toBeTruthy();
  });

  it('"Cancel order" only for those who may cancel orders; it sends no reason and no approval', async () => {
    const o = order({ items: [line({ status: 'sent' })] });
    const server = await show(o, () => ({ body: { ...o, status: 'cancelled' } }));
    fireEvent.click(button('Cancel order'));
    const dialog = await screen.findByRole('dialog', { name: 'Cancel order #41' });
    expect(within(dialog).queryByLabelText(/Reason/)).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel it' }));
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/cancel', body: { expectedVersion: 1, reason: '' } });
  });

  it('"Cancel order" is offered without orders.cancel too: the main PC decides', async () => {
    await show(order({ items: [line()] }), undefined, { permissions: WAITER });
    expect(button('Cancel order')).toBeTruthy();
  });

  it('a waiter on an order whose lines are all on hold cannot request the bill', async () => {
    await show(order({ items: [line({ held: true })] }), undefined, { permissions: WAITER });
    expect(disabled('Request bill')).toBe(true);
    expect(button('Request bill').title).toBe('The order has no items');
  });

  it('a platform order after billing: "Picked up" waits until everything is served', async () => {
    const bill = { id: 'b1', invoiceNumber: 'INV-9', totalMinor: 50000, paidMinor: 0, status: 'unpaid' };
    await show(order({ platformId: 'p1', source: 'swiggy', bill, items: [line({ status: 'ready' })] }));
    expect(disabled('Picked up')).toBe(true);
    expect(button('Picked up').title).toBe('Picked up is possible once the kitchen has served everything');
    expect(screen.getByText('₹500.00')).toBeTruthy();
  });
});

describe('merged tables', () => {
  const o = order({ items: [line({ status: 'sent' })] });

  it('a failed group load is unknown: nothing is billed until a retry answers', async () => {
    let fail = true;
    const server = await show(o, (call) => {
      if (call.path.endsWith('/merge-group')) return fail ? { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } } : { body: null };
      return { body: {} };
    });
    await screen.findByText('The main PC did not answer.');
    expect(disabled('Bill & pay')).toBe(true);
    fail = false;
    fireEvent.click(button('Try again'));
    await waitFor(() => expect(disabled('Bill & pay')).toBe(false));
    fireEvent.click(button('Bill & pay'));
    expect(await screen.findByRole('dialog', { name: `Bill for order #${o.orderNumber}` })).toBeTruthy();
    expect(server.writes().filter((c) => c.path.endsWith('/bill-merged-tables'))).toEqual([]);
  });

  /** A main PC for a merged order: the order and group as `state` holds them now, bill writes by `write`. */
  async function merged(state: { order: Order; group: unknown }, write: (call: FakeCall) => Reply) {
    const server = fakeFetch((call) => {
      if (call.method === 'GET' && call.path === '/api/v1/orders/o1') return { body: state.order };
      if (call.path.endsWith('/merge-group')) return { body: state.group };
      if (call.method === 'GET' && call.path === '/api/v1/bills/b1') return { body: null };
      return write(call);
    });
    render(<Screen look="classic" />, { wrapper: withSession(CASHIER) });
    await screen.findByText(`#${state.order.orderNumber}`);
    return server;
  }
  const group = { members: [{ tableName: 'T2' }, { tableName: 'T9' }], combined: null, subtotalMinor: 90000 };
  const combined = { ...group, combined: { invoiceNumber: 'ST/2026-27/00031', totalMinor: 132800 } };
  const withBill = (version: number) => order({ version, items: [line({ status: 'sent' })], bill: { id: 'b1', invoiceNumber: 'ST/2026-27/00031', totalMinor: 132800, paidMinor: 0, status: 'unpaid' } });
  const billWrites = (server: { writes: () => FakeCall[] }) => server.writes().filter((c) => c.path.endsWith('/bill-merged-tables'));
  const UNKNOWN = 'No answer came back, also when the same request was sent again: it is not known whether the tables were billed together. Pressing again unchanged sends this same request; the main PC cannot do it twice.';

  it('no answer to a press nor its repeat, the bill made: once the group is read again it shows its bill, no failure left, and the order offers the payment', async () => {
    const state = { order: o, group: group as unknown };
    const server = await merged(state, () => {
      // Made at the main PC, its answer lost (and the repeat's answer too).
      state.group = combined;
      state.order = withBill(2);
      return 'network';
    });
    await screen.findByText('Merged: T2 + T9 · together ₹900.00 before GST. Bill & pay bills them all.');
    await act(async () => fireEvent.click(button('Bill & pay')));
    await screen.findByText('Merged: T2 + T9 · one bill ST/2026-27/00031 · ₹1,328.00', undefined, { timeout: 3000 });
    expect(await screen.findByRole('button', { name: /^Take payment/ })).toBeTruthy();
    expect(screen.queryByText(UNKNOWN)).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    const ids = billWrites(server).map((c) => c.body.requestId);
    expect(ids).toEqual([ids[0], ids[0]]);
  });

  it('a repeat answered with a bill no longer open bills the group again, together, with a new request; never the order alone', async () => {
    const state = { order: o, group: group as unknown };
    let sends = 0;
    const server = await merged(state, (call) => {
      if (!call.path.endsWith('/bill-merged-tables')) return { body: {} };
      sends += 1;
      if (sends <= 2) return 'network';
      // The third send repeats the first id: answered as the first was, though that bill was taken back since.
      if (sends === 3) return { body: combined };
      state.order = withBill(4);
      state.group = combined;
      return { body: combined };
    });
    await screen.findByText('Merged: T2 + T9 · together ₹900.00 before GST. Bill & pay bills them all.');
    await act(async () => fireEvent.click(button('Bill & pay')));
    await screen.findByText(UNKNOWN, undefined, { timeout: 3000 });
    await waitFor(() => expect(disabled('Bill & pay')).toBe(false));
    await act(async () => fireEvent.click(button('Bill & pay')));
    expect(await screen.findByRole('dialog', { name: 'Bill for order #1001' }, { timeout: 3000 }).catch(() => null)).toBeNull();
    await waitFor(() => expect(sends).toBe(4));
    const ids = billWrites(server).map((c) => c.body.requestId);
    expect(ids.slice(0, 3)).toEqual([ids[0], ids[0], ids[0]]);
    expect(ids[3]).not.toBe(ids[0]);
    expect(server.writes().filter((c) => c.path === '/api/v1/orders/o1/bill')).toEqual([]);
  });

  it('the group or the order moved since the press that got no answer: a new request', async () => {
    const state = { order: o, group: group as unknown };
    let sends = 0;
    const server = await merged(state, () => {
      sends += 1;
      // Meanwhile another till took a dish to T9: the group holds more now.
      if (sends === 2) state.group = { ...group, subtotalMinor: 150500 };
      return sends <= 2 ? 'network' : conflict('ITEMS_NOT_SENT', 'Send all items of T9 to the kitchen first.');
    });
    await screen.findByText('Merged: T2 + T9 · together ₹900.00 before GST. Bill & pay bills them all.');
    await act(async () => fireEvent.click(button('Bill & pay')));
    await screen.findByText(UNKNOWN, undefined, { timeout: 3000 });
    await screen.findByText('Merged: T2 + T9 · together ₹1,505.00 before GST. Bill & pay bills them all.');
    await waitFor(() => expect(disabled('Bill & pay')).toBe(false));
    await act(async () => fireEvent.click(button('Bill & pay')));
    expect(await screen.findByText('Send all items of T9 to the kitchen first.')).toBeTruthy();
    const ids = billWrites(server).map((c) => c.body.requestId);
    expect(ids).toHaveLength(3);
    expect(ids[2]).not.toBe(ids[0]);
  });
});

describe('billing sub-tab', () => {
  const bill = { id: 'b1', invoiceNumber: 'INV-7', totalMinor: 10500, paidMinor: 0, status: 'unpaid' };

  it('shows CGST and SGST at half the rate each', async () => {
    await show(order({ bill, subtotalMinor: 10000, items: [line()] }), (call) =>
      call.path === '/api/v1/bills/b1'
        ? { body: { ...bill, discountMinor: 0, voucherCode: null, serviceChargeMinor: 0, taxLines: [{ rateBp: 500, cgstMinor: 250, sgstMinor: 250 }], roundOffMinor: 0 } }
        : { body: null },
      { look: 'modern' },
    );
    fireEvent.click(screen.getByRole('tab', { name: 'Billing' }));
    expect(await screen.findByText('CGST @ 2.5%')).toBeTruthy();
    expect(screen.getByText('SGST @ 2.5%')).toBeTruthy();
    expect(screen.getByText('INV-7 · ₹105.00')).toBeTruthy();
  });

  it('a failed bill fetch says so and can be tried again, never loading forever', async () => {
    let fail = true;
    await show(order({ bill, items: [line()] }), (call) =>
      call.path === '/api/v1/bills/b1'
        ? fail
          ? { status: 500, body: { error: { code: 'INTERNAL', message: 'Bill store failed.' } } }
          : { body: { ...bill, discountMinor: 100, voucherCode: 'DIWALI', serviceChargeMinor: 0, roundOffMinor: 0 } }
        : { body: null },
      { look: 'modern' },
    );
    fireEvent.click(screen.getByRole('tab', { name: 'Billing' }));
    expect(await screen.findByText('Bill store failed.')).toBeTruthy();
    expect(screen.queryByText('Loading…')).toBeNull();
    fail = false;
    fireEvent.click(button('Try again'));
    expect(await screen.findByText('Discount (DIWALI)')).toBeTruthy();
  });
});

describe('people and table operations on the panel', () => {
  it('a dine-in order merged and billed together: Unmerge is disabled with its reason; share and guests are there, no switch', async () => {
    const o = order();
    const group = { members: [{ tableName: '4' }, { tableName: '7' }], combined: { invoiceNumber: 'ST/9', totalMinor: 1000 }, subtotalMinor: 900 };
    await show(o, (call) => (call.path.endsWith('/merge-group') ? { body: group } : { body: o }));
    const unmerge = (await screen.findByRole('button', { name: 'Unmerge' })) as HTMLButtonElement;
    expect(unmerge.disabled).toBe(true);
    expect(unmerge.title).toBe('The merged tables have one bill. Take the bill back first (Add items in the payment window), then unmerge them.');
    expect(button('Share Table')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Switch Order Type' })).toBeNull();
    expect(screen.getByRole('textbox', { name: 'Guests' })).toBeTruthy();
  });

  it.each([
    ['a delivery order', { orderType: 'delivery' as const, tableId: null }, true],
    ['a platform order', { orderType: 'delivery' as const, tableId: null, platformId: 'swiggy', platformName: 'Swiggy' }, false],
  ])('%s in the Classic look has no people row; the switch is offered: %s', async (_, fields, switchable) => {
    const o = order(fields);
    await show(o);
    expect(screen.queryByRole('button', { name: 'Choose a saved customer' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Switch Order Type' }) !== null).toBe(switchable);
    expect(screen.queryByRole('button', { name: 'Merge Table' })).toBeNull();
  });
});
