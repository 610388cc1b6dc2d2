import { beforeEach, describe, expect, it } from 'vitest';
import type { UpiRequest } from '../api/contract/upi';
import { upiRequest } from '../../test/billFixtures';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch, type FakeCall } from '../../test/orderFixtures';
import { qrEntryId, type QrEntry } from './entries';
import type { QrNotice } from './qrCheck';
import { qrNotices, resetQrNoticesForTests, setQrNotices, waitingQrs } from './qrNotices';
import { runQrRound, type WatchMode } from './qrRound';
import { loadOwed, owedEntries, resetOwedForTests } from './record';
import { cancelFirstText } from './cancelFirst';

const stale = upiRequest({ amountMinor: 225800, billDueMinor: 215800, billTotalMinor: 225800, place: 'T7' });
const fine = upiRequest({ amountMinor: 215800, billDueMinor: 215800, billTotalMinor: 225800, place: 'T7' });
const other = upiRequest({ id: 'upi-9', billId: 'b9', amountMinor: 5000, billDueMinor: 5000 });
const entry: QrEntry = { id: qrEntryId(stale.id), kind: 'qr', upiId: stale.id, billId: 'b1', invoiceNumber: stale.invoiceNumber, place: 'T7', amountMinor: 225800, by: { id: 'u1', name: 'Priya' }, at: '', claimed: false, state: 'live' };

type Answer = UpiRequest | null | 'network';
const reply = (answer: Answer) => (answer === 'network' ? 'network' : answer ? { body: answer } : { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } });

/** The main PC: what the customer display asks, the bill's latest QR, and cancels that go through. */
function mainPc(owed: FakeOwed, shown: Answer, latest: Answer) {
  return fakeFetch((call: FakeCall) => {
    if (call.method === 'GET' && call.path === '/api/v1/upi/display') return shown === null ? { body: null } : reply(shown);
    if (call.method === 'GET' && call.path === '/api/v1/bills/b1/upi') return reply(latest);
    if (call.method === 'POST' && call.path.endsWith('/cancel') && latest && latest !== 'network') return { body: { ...latest, status: 'cancelled' } };
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
  }, { owed });
}

const staleKnown: QrNotice = { kind: 'stale', live: { request: stale, dueMinor: 215800, failure: 'Cannot reach the local server.' } };
const waitingKnown: QrNotice = { kind: 'waiting', request: stale, dueMinor: 215800 };
const claimKnown: QrNotice = { kind: 'settledClaim', request: stale };

describe('one look at the kept QRs, as far as whoever is signed in allows', () => {
  let owed: FakeOwed;
  beforeEach(async () => {
    resetOwedForTests();
    resetQrNoticesForTests();
    owed = fakeOwed();
    owed.entries.push(entry);
  });

  it.each<[string, WatchMode, Answer, Answer, QrNotice | null, string | null, string[]]>([
    // mode, the customer display, the bill's latest QR, known before, the notice after, its calls to the main PC
    ['nobody signed in: the display asks too much', 'display', stale, fine, null, 'waiting', ['GET /api/v1/upi/display']],
    ['nobody signed in: the display asks what is due', 'display', fine, fine, staleKnown, null, ['GET /api/v1/upi/display']],
    ['nobody signed in: the display asks another bill, what was known stays as a wait', 'display', other, stale, staleKnown, 'waiting', ['GET /api/v1/upi/display']],
    ['nobody signed in: the display asks nothing, a claim is not said there', 'display', null, stale, claimKnown, null, ['GET /api/v1/upi/display']],
    ['nobody signed in: the display cannot be read', 'display', 'network', stale, waitingKnown, 'waiting', ['GET /api/v1/upi/display']],
    ['a kitchen user or a waiter: read, never cancelled', 'look', stale, stale, null, 'waiting', ['GET /api/v1/bills/b1/upi']],
    ['a kitchen user or a waiter: a cancel that failed before is said as a wait', 'look', stale, 'network', staleKnown, 'waiting', ['GET /api/v1/bills/b1/upi']],
    ['a cashier: cancelled', 'cancel', stale, stale, waitingKnown, null, ['GET /api/v1/bills/b1/upi', 'GET /api/v1/bills/b1/upi', `POST /api/v1/upi/requests/${stale.id}/cancel`]],
    ['a cashier who cannot read: the wait is said as a cancel not through yet', 'cancel', stale, 'network', waitingKnown, 'stale', ['GET /api/v1/bills/b1/upi']],
  ])('%s', async (_name, mode, shown, latest, known, after, calls) => {
    const pc = mainPc(owed, shown, latest);
    await loadOwed();
    if (known) setQrNotices(new Map([[entry.id, known]]));
    await runQrRound(() => mode);
    expect(qrNotices().get(entry.id)?.kind ?? null).toBe(after);
    expect(pc.calls.map((c) => `${c.method} ${c.path}`)).toEqual(calls);
  });

  it('a round asked for while one runs runs once more afterwards, in the mode of the last ask', async () => {
    const pc = mainPc(owed, stale, stale);
    await loadOwed();
    const first = runQrRound(() => 'display');
    const second = runQrRound(() => 'look');
    const third = runQrRound(() => 'look');
    await Promise.all([first, second, third]);
    expect(pc.calls.map((c) => c.path)).toEqual(['/api/v1/upi/display', '/api/v1/bills/b1/upi']);
    expect(waitingQrs(owedEntries())).toHaveLength(1);
  });

  it('nothing kept: nothing asked, and what was said goes', async () => {
    owed.entries.length = 0;
    const pc = mainPc(owed, stale, stale);
    await loadOwed();
    setQrNotices(new Map([[entry.id, waitingKnown]]));
    await runQrRound(() => 'display');
    expect(pc.calls).toEqual([]);
    expect(qrNotices().size).toBe(0);
  });

  it.each<[string, string[], QrNotice | null, string | null]>([
    ['a cashier, a QR waiting', ['bills.settle'], waitingKnown, 'Cancelling the UPI QR of ₹2,258.00 for bill ST/2026-27/00041 (T7), which asks more than is due, before anything else…'],
    ['a waiter, a QR waiting', ['orders.create'], waitingKnown, null],
    ['a cashier, a cancel that failed in a session (the watch goes on)', ['bills.settle'], staleKnown, null],
    ['a cashier, nothing said', ['bills.settle'], null, null],
  ])('at sign-in, first: %s', async (_name, permissions, known, text) => {
    mainPc(owed, stale, stale);
    await loadOwed();
    if (known) setQrNotices(new Map([[entry.id, known]]));
    expect(cancelFirstText(permissions)).toBe(text);
  });
});
