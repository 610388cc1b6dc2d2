import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Order } from '../api/contract/orders';
import { makeSession, SessionContext } from '../api/session';
import { conflict, fakeFetch, item, line, menu, order, type FakeCall } from '../../test/orderFixtures';
import * as api from './api';
import { CANCEL_HELD_ONLY, useOrderWorkspace, type WorkspaceInputs } from './useOrderWorkspace';

const cashier = makeSession(
  { id: 'u1', username: 'priya', fullName: 'Priya', roleName: 'Cashier', permissions: ['orders.create', 'bills.settle'] },
  () => undefined,
);

function setup(start: Order, inputs: Partial<WorkspaceInputs> = {}) {
  const onBack = vi.fn();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <SessionContext.Provider value={cashier}>{children}</SessionContext.Provider>
  );
  const hook = renderHook((props: Partial<WorkspaceInputs>) => useOrderWorkspace({ orderId: start.id, menu: menu(), onBack, ...inputs, ...props }), {
    wrapper,
    initialProps: {},
  });
  return { ...hook, onBack };
}

/** A main PC that answers loads with `current` and writes through `write`. */
function mainPc(current: { order: Order }, write: (call: FakeCall) => ReturnType<Parameters<typeof fakeFetch>[0]>) {
  return fakeFetch((call) => (call.method === 'GET' ? { body: current.order } : write(call)));
}

describe('act', () => {
  it.each([
    ['ORDER_CHANGED', true],
    ['NOT_WAITING', true],
    ['ALREADY_HELD', true],
    ['KITCHEN_CHANGED', true],
    ['CHANGE_DECIDED', true],
    ['ALREADY_STARTED', false],
    ['VALIDATION_FAILED', false],
  ])('%s reloads the order: %s', async (code, reloads) => {
    const state = { order: order({ version: 3 }) };
    const server = mainPc(state, () => conflict(code, 'Changed at Till 2.'));
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order?.version).toBe(3));
    state.order = order({ version: 4 });
    await act(() => result.current.closeEmpty());
    expect(result.current.error).toBe('Changed at Till 2.');
    expect(result.current.busy).toBe(false);
    const loads = () => server.calls.filter((c) => c.method === 'GET').length;
    if (reloads) await waitFor(() => expect(result.current.order?.version).toBe(4));
    else expect(loads()).toBe(1);
    expect(server.writes()[0].body).toEqual({ expectedVersion: 3 });
  });

  it.each([
    ['the order shows the send: back to the tables, no error', true],
    ['the order does not show it: the failure stays', false],
  ])('after a lost answer the order is read back at once; %s', async (_name, happened) => {
    const waiting = order({ version: 3, items: [line({ status: 'new' })] });
    const state = { order: waiting };
    const unreachable = { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
    const server = mainPc(state, () => {
      if (happened) state.order = order({ version: 4, items: [line({ status: 'sent' })] });
      return unreachable;
    });
    const { result, onBack } = setup(waiting);
    await waitFor(() => expect(result.current.order?.version).toBe(3));
    await act(() => result.current.sendAll());
    expect(server.calls.filter((c) => c.method === 'GET')).toHaveLength(2);
    expect(result.current.error).toBe(happened ? null : 'Cannot reach the main PC.');
    expect(onBack).toHaveBeenCalledTimes(happened ? 1 : 0);
    expect(result.current.order?.version).toBe(happened ? 4 : 3);
  });

  it('a load that crossed a write does not put the older order back', async () => {
    let release: () => void = () => undefined;
    let loads = 0;
    fakeFetch(async (call) => {
      if (call.method !== 'GET') return { body: order({ version: 3 }) };
      loads += 1;
      if (loads === 1) return { body: order({ version: 1 }) };
      await new Promise<void>((r) => (release = r));
      return { body: order({ version: 2 }) };
    });
    const { result } = setup(order());
    await waitFor(() => expect(result.current.order?.version).toBe(1));
    act(() => result.current.refresh());
    await act(() => result.current.act((o) => api.completeOrder(o)));
    expect(result.current.order?.version).toBe(3);
    await act(async () => release());
    await waitFor(() => expect(loads).toBe(2));
    expect(result.current.order?.version).toBe(3);
  });

  it('a later initial order wins over an older load until the load catches up', async () => {
    const state = { order: order({ version: 6 }) };
    mainPc(state, () => ({ body: {} }));
    const { result, rerender } = setup(state.order, { initialOrder: order({ version: 7, orderNumber: 77 }) });
    await waitFor(() => expect(result.current.order?.orderNumber).toBe(77));
    state.order = order({ version: 8, orderNumber: 88 });
    rerender({ refreshKey: 1 });
    await waitFor(() => expect(result.current.order?.orderNumber).toBe(88));
  });
});

describe('stage', () => {
  const two = () => [line({ id: 'a', quantity: 2 }), line({ id: 'b', quantity: 2 })];

  it('sends 3 units over two lines of 2: the first whole, the second in part, each with its own id', async () => {
    const state = { order: order({ items: two() }) };
    let version = 1;
    const server = mainPc(state, () => ({ body: { order: order({ version: ++version, items: two() }) } }));
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    await act(() => result.current.stage('send', result.current.live, 3));
    const [first, second] = server.writes();
    expect(first.path).toBe('/api/v1/orders/o1/items/a/send');
    expect(first.body).toEqual({ requestId: expect.any(String), expectedVersion: 1 });
    expect(second.path).toBe('/api/v1/orders/o1/items/b/send');
    expect(second.body).toEqual({ requestId: expect.any(String), expectedVersion: 2, quantity: 1 });
    expect(second.body.requestId).not.toBe(first.body.requestId);
    expect(result.current.order?.version).toBe(3);
  });

  it('a refusal on the second line keeps the first result, reloads and stops', async () => {
    const state = { order: order({ items: [...two(), line({ id: 'c' })] }) };
    let n = 0;
    const server = mainPc(state, () => (++n === 1 ? { body: { order: order({ version: 2, items: two() }) } } : conflict('NOT_WAITING', 'Already sent.')));
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    state.order = order({ version: 5, items: two() });
    await act(() => result.current.stage('send', result.current.live));
    expect(server.writes()).toHaveLength(2);
    expect(result.current.error).toBe('Already sent.');
    await waitFor(() => expect(result.current.order?.version).toBe(5));
  });

  it('repeats a send that got no answer, also through the relay, with the same request id; after an answer a new one', async () => {
    const state = { order: order({ items: [line({ id: 'a' })] }) };
    // The relay's MAIN_PC_UNREACHABLE is no answer of the main PC either.
    const unreachable = { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } };
    const replies: ('network' | ReturnType<typeof conflict>)[] = ['network', unreachable, conflict('VALIDATION_FAILED'), conflict('VALIDATION_FAILED')];
    const server = mainPc(state, () => replies.shift()!);
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    // A press and its own repeat get no answer; the next press repeats it too (refused); the one after is new.
    await act(() => result.current.stage('send', result.current.live));
    expect(result.current.error).toBe(
      'No answer came back, also when the same request was sent again: it is not known whether the dish was sent to the kitchen. Pressing again unchanged sends this same request; the main PC cannot do it twice.',
    );
    for (let i = 0; i < 2; i += 1) await act(() => result.current.stage('send', result.current.live));
    const ids = server.writes().map((c) => c.body.requestId);
    expect(ids).toHaveLength(4);
    expect(ids[1]).toBe(ids[0]);
    expect(ids[2]).toBe(ids[0]);
    expect(ids[3]).not.toBe(ids[2]);
    expect(result.current.error).toBe('The order was changed at another till.');
  });

  it('a send whose answer was lost says it may have been sent, and its repeat settles it: the order read back, no failure left', async () => {
    const state = { order: order({ items: [line({ id: 'a' })] }) };
    const sent = order({ version: 2, items: [line({ id: 'a', status: 'sent' })] });
    const replies: ('network' | { body: unknown })[] = ['network', { body: { order: sent } }];
    const server = mainPc(state, () => replies.shift()!);
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    // Meanwhile another till added a dish: what the main PC holds now is what shows.
    state.order = order({ version: 3, items: [line({ id: 'a', status: 'sent' }), line({ id: 'n' })] });
    let stage: Promise<void> | undefined;
    act(() => {
      stage = result.current.stage('send', result.current.live);
    });
    await waitFor(() => expect(result.current.error).toBe('No answer came back: the dish may have been sent to the kitchen. Checking by sending the same request again…'));
    await act(async () => stage);
    expect(result.current.error).toBeNull();
    expect(result.current.order?.version).toBe(3);
    const ids = server.writes().map((c) => c.body.requestId);
    expect(ids).toEqual([ids[0], ids[0]]);
  });

  it('cancels only whole held lines', async () => {
    const held = line({ id: 'h', held: true, quantity: 2 });
    const state = { order: order({ items: [held, line({ id: 's', status: 'sent' })] }) };
    const server = mainPc(state, () => ({ body: order({ version: 2 }) }));
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    await act(() => result.current.stage('cancel', result.current.live));
    await act(() => result.current.stage('cancel', [held], 1));
    expect(server.writes()).toEqual([]);
    expect(result.current.error).toBe(CANCEL_HELD_ONLY);
    await act(() => result.current.stage('cancel', [held]));
    expect(server.writes()).toEqual([{ method: 'POST', path: '/api/v1/orders/o1/items/h/cancel', body: { expectedVersion: 1, reason: '' } }]);
  });
});

describe('tap and rates', () => {
  it('adds a plain item at once, opens the options for one that needs choices, ignores a sold-out one', async () => {
    const state = { order: order({ priceChannel: 'takeaway' }) };
    const server = mainPc(state, () => ({ body: order({ version: 2 }) }));
    const { result } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    act(() => result.current.tap(item({ isAvailable: false })));
    act(() => result.current.tap(item({ id: 'x', rates: { takeaway: 100 } })));
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0].body).toMatchObject({ expectedVersion: 1, items: [{ menuItemId: 'x', quantity: 1 }] });
    const unpriced = item({ id: 'y', priceMinor: null });
    act(() => result.current.tap(unpriced));
    expect(result.current.optionsFor).toBe(unpriced);
  });

  it('a rate that reprices nothing is set at once; one that does waits for the dialog', async () => {
    const state = { order: order({ items: [line({ menuItemId: 'paneer', unitPriceMinor: 24000 })] }) };
    const server = mainPc(state, () => ({ body: order({ version: 2 }) }));
    const withRates = menu({
      items: [item({ typeRates: { corp: 20000, same: 24000 } })],
      priceTypes: [
        { id: 'corp', name: 'Corporate', color: '', isActive: true },
        { id: 'same', name: 'Same', color: '', isActive: true },
      ],
    });
    const { result } = setup(state.order, { menu: withRates });
    await waitFor(() => expect(result.current.order).not.toBeNull());
    act(() => result.current.pickRate('corp'));
    expect(result.current.rateTo).toEqual({ id: 'corp', name: 'Corporate' });
    expect(server.writes()).toEqual([]);
    act(() => result.current.pickRate('same'));
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/price-type', body: { expectedVersion: 1, priceTypeId: 'same' } });
  });
});

describe('cancelling the order', () => {
  it('a stale cancel reloads the order and fails into the dialog; the next try goes out on the new version', async () => {
    const state = { order: order({ version: 2 }) };
    let refuse = true;
    const server = mainPc(state, () => (refuse ? conflict('ORDER_CHANGED') : { body: order({ version: 4, status: 'cancelled' }) }));
    const { result, onBack } = setup(state.order);
    await waitFor(() => expect(result.current.order).not.toBeNull());
    state.order = order({ version: 3 });
    act(() => result.current.setCancelling(true));
    let failure: unknown;
    await act(() => result.current.confirmCancelOrder('').catch((e: unknown) => void (failure = e)));
    expect(failure).toMatchObject({ code: 'ORDER_CHANGED' });
    await waitFor(() => expect(result.current.order?.version).toBe(3));
    refuse = false;
    await act(() => result.current.confirmCancelOrder(''));
    expect(server.writes().map((c) => c.body)).toEqual([
      { expectedVersion: 2, reason: '' },
      { expectedVersion: 3, reason: '' },
    ]);
    expect(result.current.cancelling).toBe(false);
    expect(onBack).toHaveBeenCalledWith();
  });
});
