import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeServer } from '../../test/fakeServer';
import { fakeAudio } from '../../test/onlineFixtures';
import { withSession } from '../../test/orderFixtures';
import { AppOrdersAlert } from './AppOrdersAlert';
import { playOrderChime } from './chime';
import { NewOnlineOrderAlert } from './NewOnlineOrderAlert';
import { orderProgress } from './orderProgress';
import { useCountAlert, type CountAlertInput } from './useCountAlert';
import { qrWaitingCount } from './useQrOrders';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function alertWith(input: Omit<CountAlertInput, 'chime'>) {
  const chime = vi.fn();
  const hook = renderHook((props: Omit<CountAlertInput, 'chime'>) => useCountAlert({ ...props, chime }), { initialProps: input });
  return { chime, hook };
}

describe('useCountAlert', () => {
  it('at sign-in with orders waiting chimes every 30 s without a pop-up; a new order opens it and chimes at once', async () => {
    const { chime, hook } = alertWith({ count: 3, shown: true, chimeOnRise: true, repeat: true });
    expect(hook.result.current.visible).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(29_999));
    expect(chime).toHaveBeenCalledTimes(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(chime).toHaveBeenCalledTimes(1);

    await act(() => vi.advanceTimersByTimeAsync(10_000));
    hook.rerender({ count: 4, shown: true, chimeOnRise: true, repeat: true });
    expect(hook.result.current.visible).toBe(true);
    expect(chime).toHaveBeenCalledTimes(2);
    // The 30 s start anew with the new count.
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    expect(chime).toHaveBeenCalledTimes(2);

    act(() => hook.result.current.close());
    expect(hook.result.current.visible).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(chime).toHaveBeenCalledTimes(3);
    hook.rerender({ count: 4, shown: true, chimeOnRise: true, repeat: true });
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(chime).toHaveBeenCalledTimes(4);

    hook.rerender({ count: 0, shown: true, chimeOnRise: true, repeat: true });
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(chime).toHaveBeenCalledTimes(4);
    hook.rerender({ count: 1, shown: true, chimeOnRise: true, repeat: true });
    expect(hook.result.current.visible).toBe(true);
    expect(chime).toHaveBeenCalledTimes(5);
  });

  it('a silenced alert opens without a sound and never repeats; a fall or an unknown count plays nothing', async () => {
    const { chime, hook } = alertWith({ count: 1, shown: true, chimeOnRise: false, repeat: false });
    hook.rerender({ count: 2, shown: true, chimeOnRise: false, repeat: false });
    expect(hook.result.current.visible).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(chime).not.toHaveBeenCalled();

    const loud = alertWith({ count: null, shown: false, chimeOnRise: true, repeat: false });
    loud.hook.rerender({ count: 5, shown: true, chimeOnRise: true, repeat: false });
    loud.hook.rerender({ count: 2, shown: true, chimeOnRise: true, repeat: false });
    loud.hook.rerender({ count: null, shown: false, chimeOnRise: true, repeat: false });
    expect(loud.chime).not.toHaveBeenCalled();
    expect(loud.hook.result.current.visible).toBe(false);
  });
});

describe('the order alerts', () => {
  it('a user who may not see online orders hears a rise of the platforms’ count but gets no pop-up', async () => {
    const audio = fakeAudio();
    let newOrders = 0;
    fakeServer({ 'GET /api/v1/online-orders/summary': () => ({ body: { newOrders, enabled: true } }) });
    render(<NewOnlineOrderAlert onOpen={() => undefined} />, { wrapper: withSession(['orders.create']) });
    await act(() => vi.advanceTimersByTimeAsync(0));
    newOrders = 1;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(audio.chimes()).toBe(1);
    expect(audio.made[0].tones).toEqual([880, 1175, 880]);
    await act(() => vi.advanceTimersByTimeAsync(1_200));
    expect(audio.made[0].closed).toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    // No repeat for someone who cannot answer the orders.
    await act(() => vi.advanceTimersByTimeAsync(45_000));
    expect(audio.chimes()).toBe(1);
  });

  it('the app alert sends the cashier to delivery when a delivery order is among those waiting', async () => {
    fakeAudio();
    let waiting = { waitingOrders: 0, waitingDelivery: 0 };
    fakeServer({ 'GET /api/v1/shop/status': () => ({ body: { settings: { enabled: true, profile: { orderTypes: [] } }, ...waiting } }) });
    const onOpen = vi.fn();
    render(<AppOrdersAlert onOpen={onOpen} />, { wrapper: withSession(['online_orders.view']) });
    await act(() => vi.advanceTimersByTimeAsync(0));
    waiting = { waitingOrders: 3, waitingDelivery: 1 };
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(screen.getByRole('alertdialog', { name: 'New Food Delivery App order' }).textContent).toContain('3 Food Delivery App orders waiting');
    act(() => screen.getByRole('button', { name: 'OPEN' }).click());
    expect(onOpen).toHaveBeenCalledWith('delivery');
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('a chime that cannot play is ignored', () => {
    vi.stubGlobal('AudioContext', function () {
      throw new Error('NotAllowedError');
    });
    expect(() => playOrderChime()).not.toThrow();
  });
});

describe('orderProgress and the QR waiting count', () => {
  it.each([
    ['received', 'pending', 0, 'To accept'],
    ['ready', 'ready', 3, 'Food ready'],
    ['out_for_delivery', 'busy', 3, 'Out for delivery'],
    ['expired', 'closed', undefined, 'Not answered'],
    ['on_hold', 'busy', undefined, 'Held by the kitchen'],
    ['constructor', 'busy', undefined, 'Held by the kitchen'],
  ])('%s gives %s, step %s, “%s”', (status, state, step, label) => {
    expect(orderProgress(status, 'Held by the kitchen')).toEqual(step === undefined ? { state, label } : { state, step, label });
  });

  it('counts the table orders waiting and the waiting web orders; none when nothing may be seen', () => {
    const web = [{ status: 'received' }, { status: 'accepted' }, { status: 'received' }] as never[];
    expect(qrWaitingCount({ waitingOrders: 3 }, true, web)).toBe(5);
    expect(qrWaitingCount(null, true, web)).toBe(2);
    expect(qrWaitingCount({}, false, [])).toBe(0);
    expect(qrWaitingCount(null, false, [])).toBeNull();
  });
});
