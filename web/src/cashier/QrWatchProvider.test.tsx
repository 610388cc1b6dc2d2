import { act, render, screen, waitFor } from '@testing-library/react';
import { useEffect } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { UpiRequest } from '../api/contract/upi';
import { upiRequest } from '../../test/billFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { useQrWatch, type QrWatch } from './qrWatchContext';
import { QrWatchProvider, WATCH_MS } from './QrWatchProvider';

/** The main PC's latest request of bill b1, changed by the test; cancels as `cancel` says. */
function mainPc(first: UpiRequest, cancel: 'cancels' | 'network' = 'cancels') {
  let latest = first;
  const fake = fakeFetch((call) => {
    if (call.method === 'GET' && call.path === '/api/v1/bills/b1/upi') return { body: latest };
    if (call.method === 'POST' && call.path === `/api/v1/upi/requests/${latest.id}/cancel`) {
      if (cancel === 'network') return 'network';
      latest = { ...latest, status: 'cancelled', closeReason: call.body.reason as string };
      return { body: latest };
    }
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
  });
  return { ...fake, set: (q: UpiRequest) => (latest = q), now: () => latest };
}

function mount() {
  const watch: { current: QrWatch | null } = { current: null };
  function Grab() {
    const value = useQrWatch();
    useEffect(() => {
      watch.current = value;
    });
    return null;
  }
  render(
    <QrWatchProvider>
      <Grab />
    </QrWatchProvider>,
  );
  return watch as { current: QrWatch };
}

const stale = upiRequest({ amountMinor: 225800, billDueMinor: 215800, billTotalMinor: 225800 });
const cancels = (calls: { method: string; path: string }[]) => calls.filter((c) => c.method === 'POST' && c.path.endsWith('/cancel')).length;

describe('the station’s QR watch', () => {
  it('leaves a bill to its open checkout, and cancels its stale QR as soon as the checkout closes', async () => {
    const pc = mainPc(stale);
    const watch = mount();
    let closed = () => undefined as void;
    act(() => {
      watch.current.watch('b1');
      closed = watch.current.shown('b1');
    });
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(cancels(pc.calls)).toBe(0);
    act(() => closed());
    await waitFor(() => expect(pc.now().status).toBe('cancelled'));
    expect(cancels(pc.calls)).toBe(1);
    expect(pc.now().closeReason).toBe('The amount due changed');
  });

  it('says a QR it cannot cancel, names the bill, and keeps trying until it goes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const pc = mainPc(stale, 'network');
      const watch = mount();
      act(() => watch.current.watch('b1'));
      await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
      const notice = await screen.findByRole('alert');
      expect(notice.textContent).toContain('The customer display still asks ₹2,258.00 for bill ST/2026-27/00041 (T4). It must not be paid: only ₹2,158.00 is due now.');
      const tried = cancels(pc.calls);
      await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
      expect(cancels(pc.calls)).toBeGreaterThan(tried);
      // Cancelled at another station meanwhile: the notice goes, nothing more is sent.
      pc.set({ ...stale, status: 'cancelled' });
      await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
      await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
      const after = pc.calls.length;
      await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 3));
      expect(pc.calls.length).toBe(after);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a claim of a settled bill is said and never closed by itself', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const pc = mainPc(upiRequest({ status: 'claimed', billDueMinor: 0, billStatus: 'paid' }));
      const watch = mount();
      act(() => watch.current.watch('b1'));
      await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 3));
      expect((await screen.findByRole('alert')).textContent).toContain('is already settled, but the customer says they paid its UPI QR of ₹420.00');
      expect(pc.writes()).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
