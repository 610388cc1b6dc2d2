import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpiRequest } from '../api/contract/upi';
import { bill, payment, upiRequest } from '../../test/billFixtures';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch, withSession } from '../../test/orderFixtures';
import { paymentEntryId, qrEntryId, type EndedEntry, type PaymentEntry, type QrEntry, type Who } from './entries';
import { BILL_READ_MS } from './billNow';
import { checkoutOpened } from './openHere';
import { OwedWatch, WATCH_MS } from './OwedWatch';
import { noteQr } from './qrEntries';
import { resetQrNoticesForTests } from './qrNotices';
import { loadOwed, resetOwedForTests } from './record';

const me: Who = { id: 'u1', name: 'Priya' };

/** The main PC's latest request of bill b1, changed by the test; cancels as `cancel` says; payments recorded in `paid`. */
function mainPc(owed: FakeOwed, first: UpiRequest | null, cancel: 'cancels' | 'network' = 'cancels') {
  let latest = first;
  const paid: string[] = [];
  const fake = fakeFetch((call) => {
    if (call.method === 'GET' && call.path === '/api/v1/bills/b1/upi') return latest ? { body: latest } : { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
    if (call.method === 'POST' && latest && call.path === `/api/v1/upi/requests/${latest.id}/cancel`) {
      if (cancel === 'network') return 'network';
      latest = { ...latest, status: 'cancelled', closeReason: call.body.reason as string };
      return { body: latest };
    }
    if (call.method === 'POST' && call.path.endsWith('/payments')) {
      paid.push(call.body.requestId as string);
      return { body: bill({ id: 'b1', paidMinor: 100000 }) };
    }
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
  }, { owed });
  return { ...fake, paid, set: (q: UpiRequest) => (latest = q), now: () => latest };
}

function mount(permissions = ['bills.settle']) {
  const Session = withSession(permissions);
  return render(
    <Session>
      <OwedWatch>
        <p>screen</p>
      </OwedWatch>
    </Session>,
  );
}

const stale = upiRequest({ amountMinor: 225800, billDueMinor: 215800, billTotalMinor: 225800 });
const cancels = (calls: { method: string; path: string }[]) => calls.filter((c) => c.method === 'POST' && c.path.endsWith('/cancel')).length;
const ids = (owed: FakeOwed) => owed.entries.map((e) => e.id);

describe('the station’s watch over what it still owes', () => {
  let owed: FakeOwed;
  beforeEach(() => {
    resetOwedForTests();
    resetQrNoticesForTests();
    owed = fakeOwed();
  });
  afterEach(() => vi.useRealTimers());

  it('leaves a bill to its open checkout, and cancels its stale QR as soon as the checkout closes', async () => {
    const pc = mainPc(owed, stale);
    await loadOwed();
    mount();
    let closed = () => undefined as void;
    act(() => {
      noteQr(stale, me);
      closed = checkoutOpened('b1');
    });
    await waitFor(() => expect(ids(owed)).toEqual([qrEntryId(stale.id)]));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(cancels(pc.calls)).toBe(0);
    act(() => closed());
    await waitFor(() => expect(pc.now()?.status).toBe('cancelled'));
    expect(cancels(pc.calls)).toBe(1);
    expect(pc.now()?.closeReason).toBe('The amount due changed');
    // Nothing left to watch: off the disk.
    await waitFor(() => expect(owed.entries).toEqual([]));
  });

  it('says a QR it cannot cancel, names the bill, and keeps trying until it goes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const pc = mainPc(owed, stale, 'network');
    const entry: QrEntry = { id: qrEntryId(stale.id), kind: 'qr', upiId: stale.id, billId: 'b1', invoiceNumber: stale.invoiceNumber, place: 'T4', amountMinor: 225800, by: me, at: '', claimed: false, state: 'live' };
    owed.entries.push(entry);
    // A station that restarted: the QR is read from its record at sign-in.
    mount();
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
    expect(owed.entries).toEqual([]);
    const toMainPc = () => pc.calls.length;
    const after = toMainPc();
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 3));
    expect(toMainPc()).toBe(after);
  });

  it('under a person who may not cancel, a QR that asks too much is said for the next cashier and no cancel is sent', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const pc = mainPc(owed, stale);
    await loadOwed();
    mount(['orders.create']);
    act(() => noteQr(stale, me));
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
    const notice = await screen.findByRole('alert');
    expect(notice.textContent).toBe(
      "The customer display still asks ₹2,258.00 for bill ST/2026-27/00041 (T4). It must not be paid: only ₹2,158.00 is due now.Priya may not cancel that QR: the next cashier's sign-in here cancels it before anything else.",
    );
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 2));
    expect(cancels(pc.calls)).toBe(0);
    expect(ids(owed)).toEqual([qrEntryId(stale.id)]);
  });

  it('a claim of a settled bill is said and never closed by itself', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const claim = upiRequest({ status: 'claimed', billDueMinor: 0, billStatus: 'paid' });
    const pc = mainPc(owed, claim);
    await loadOwed();
    mount();
    act(() => noteQr(claim, me));
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 3));
    expect((await screen.findByRole('alert')).textContent).toContain('is already settled, but the customer says they paid its UPI QR of ₹420.00');
    expect(pc.writes()).toEqual([]);
  });

  it('a claimed QR replaced by a new one asks whether the money came; money that came stays to give back until returned', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const claim = upiRequest({ status: 'claimed', amountMinor: 225800, billDueMinor: 225800, billTotalMinor: 225800 });
    const pc = mainPc(owed, claim);
    await loadOwed();
    mount();
    act(() => noteQr(claim, me, true));
    // Another station makes a new QR over it.
    pc.set(upiRequest({ id: 'upi-2', amountMinor: 225800 }));
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
    const ask = await screen.findByText(/the customer said they paid the UPI QR of ₹2,258.00 for bill ST\/2026-27\/00041 \(T4\), and that QR was then cancelled/i);
    expect(ask).toBeTruthy();
    expect(owed.entries).toMatchObject([{ id: qrEntryId('upi-1'), state: 'claimCancelled' }]);
    act(() => screen.getByRole('button', { name: 'It came in' }).click());
    await screen.findByText('Bill ST/2026-27/00041: QR closed as received. Return ₹2,258.00 to the customer: that payment is not on the bill.');
    await waitFor(() => expect(owed.entries).toMatchObject([{ kind: 'return', amountMinor: 225800 }]));
    act(() => screen.getByRole('button', { name: 'Returned' }).click());
    await waitFor(() => expect(owed.entries).toEqual([]));
  });

  it('a claimed QR only shown here is let go when replaced: the station that made it asks', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const claim = upiRequest({ status: 'claimed', amountMinor: 225800, billDueMinor: 225800, billTotalMinor: 225800 });
    const pc = mainPc(owed, claim);
    await loadOwed();
    mount();
    act(() => noteQr(claim, me));
    pc.set(upiRequest({ id: 'upi-2', amountMinor: 225800 }));
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
    await waitFor(() => expect(owed.entries).toEqual([]));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  const kept = (id: string, by: Who): PaymentEntry => ({
      id: paymentEntryId(id),
      kind: 'payment',
      requestId: id,
      billId: 'b1',
      invoiceNumber: 'ST/2026-27/00041',
      place: 'T4',
      lines: [{ methodId: 'pm-cash', amountMinor: 100000 }],
      text: '₹1,000.00 Cash',
      before: [],
      by,
      at: '',
      state: 'unknown',
      why: null,
      tries: 2,
    });

  it('at sign-in sends again the kept payments of the person signed in, and only theirs', async () => {
    const pc = mainPc(owed, null);
    owed.entries.push(kept('req-mine', me), kept('req-theirs', { id: 'u9', name: 'Vikram' }));
    mount();
    await waitFor(() => expect(pc.paid).toEqual(['req-mine']));
    await waitFor(() => expect(ids(owed)).toEqual([paymentEntryId('req-theirs')]));
  });

  it('a hold ended by a manager is told to its presser with the bill as the main PC holds it when told, read again while shown', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    // At the end nothing was recorded; her payment landed afterwards, and the rest was taken at another till.
    let now = bill({ id: 'b1', totalMinor: 225800, paidMinor: 100000, dueMinor: 125800, payments: [payment('Cash', 100000)] });
    fakeFetch((call) => (call.method === 'GET' && call.path === '/api/v1/bills/b1' ? { body: now } : { status: 404, body: {} }), { owed });
    const ended: EndedEntry = { ...kept('req-mine', me), kind: 'ended', endedBy: { id: 'u-manager', name: 'Vikram Shah' }, endedAt: '' };
    owed.entries.push(ended);
    mount();
    const head = '₹1,000.00 Cash for bill ST/2026-27/00041 (T4) was ended by Vikram Shah; the bill shows now: ';
    await screen.findByText(`${head}₹1,000.00 Cash; ₹1,258.00 due.`);
    now = { ...now, status: 'paid', paidMinor: 225800, dueMinor: 0, payments: [...now.payments, { ...payment('Cash', 125800), id: 'p2' }] };
    await act(() => vi.advanceTimersByTimeAsync(BILL_READ_MS));
    // A paid bill takes no more payments: the presser is told what to do.
    await screen.findByText(`${head}₹1,000.00 Cash, ₹1,258.00 Cash; paid. The bill takes no more payments: if none of its payments is yours, give the money back.`);
    act(() => screen.getByRole('button', { name: 'Seen' }).click());
    await waitFor(() => expect(owed.entries).toEqual([]));
  });

  it('a record that cannot be read at sign-in sends nothing and says so; once it reads, the kept payment goes, once', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const pc = mainPc(owed, null);
    owed.entries.push(kept('req-mine', me));
    owed.unreadable = true;
    mount();
    expect((await screen.findByRole('alert')).textContent).toBe(
      "No money is taken at this station while it cannot read its record of money owed. The station's record of money still owed could not be read: it is not valid JSON.",
    );
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 2));
    expect(pc.paid).toEqual([]);
    owed.unreadable = false;
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS));
    await waitFor(() => expect(pc.paid).toEqual(['req-mine']));
    await waitFor(() => expect(owed.entries).toEqual([]));
    await act(() => vi.advanceTimersByTimeAsync(WATCH_MS * 2));
    expect(pc.paid).toEqual(['req-mine']);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
