import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bill, METHODS, payment } from '../../test/billFixtures';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { ApiError } from '../api/client';
import type { PaymentLine } from '../api/contract/bills';
import { notRecordedText, paymentEntryId, type PaymentEntry, type Who } from '../owed/entries';
import { loadOwed, owedEntries, resetOwedForTests } from '../owed/record';
import { onPaymentEnded, paymentsOnTheirWay, paymentsSettled } from '../owed/sends';
import { setSignedIn } from '../owed/signedIn';
import {
  failureOutcome,
  KeptPayment,
  linesText,
  moneyGivenBack,
  NotEnded,
  NotKept,
  NotSentAgain,
  outcomeOf,
  RefusedPayment,
  repeatMine,
  repeatPayment,
  sendPayment,
  SIGNED_OUT_WHY,
  sincePress,
  sincePressText,
  unknownText,
  type PaymentPress,
} from './lostPayments';

const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
const network = new ApiError(0, 'NETWORK', 'Cannot reach the local server. Is ovo-server running?');
const locked = new ApiError(500, 'INTERNAL', 'The main PC failed: database is locked');
const busy = new ApiError(503, 'BUSY', 'The main PC is busy.');
const signedOut = new ApiError(401, 'UNAUTHENTICATED', 'Your session has ended. Please sign in again.');
const forbidden = new ApiError(403, 'FORBIDDEN', 'You may not take payments.');
const paidElsewhere = new ApiError(409, 'BILL_NOT_OPEN', 'Bill ST/2026-27/00041 is paid.');
const tooMuch = new ApiError(422, 'VALIDATION_FAILED', 'Check the payment.', { payments: 'Only 2158.00 is left to pay.' });
const plain500 = new ApiError(500, 'HTTP_ERROR', 'Server responded with HTTP 500');

describe('what a failed payment send says of the payment', () => {
  it.each([
    ['no answer', lost, false, { kind: 'unknown', why: null }],
    ['the relay not reached', network, true, { kind: 'unknown', why: null }],
    ['a main PC that fails, first send', locked, false, { kind: 'unknown', why: 'The main PC failed: database is locked' }],
    ['a main PC that fails, repeat', locked, true, { kind: 'unknown', why: 'The main PC failed: database is locked' }],
    ['a main PC that is busy, repeat', busy, true, { kind: 'unknown', why: 'The main PC is busy.' }],
    ['an answer without the envelope', plain500, true, { kind: 'unknown', why: 'Server responded with HTTP 500' }],
    // Not taken for want of a session: its presser's, sent again when they sign in.
    ['a session that ended before the first send', signedOut, false, { kind: 'unknown', why: SIGNED_OUT_WHY }],
    ['a session that ended before the repeat', signedOut, true, { kind: 'unknown', why: SIGNED_OUT_WHY }],
    ['a right refused at the first send', forbidden, false, { kind: 'refused', reason: 'You may not take payments.', code: 'FORBIDDEN' }],
    ['a right refused at a repeat', forbidden, true, { kind: 'unknown', why: 'You may not take payments.' }],
    ['the bill paid meanwhile, repeat', paidElsewhere, true, { kind: 'refused', reason: 'Bill ST/2026-27/00041 is paid.', code: 'BILL_NOT_OPEN' }],
    ['more than is due, repeat', tooMuch, true, { kind: 'refused', reason: 'Only 2158.00 is left to pay.', code: 'VALIDATION_FAILED' }],
  ] as const)('%s', (_name, failure, repeat, outcome) => {
    expect(failureOutcome(failure, repeat)).toEqual(outcome);
  });
});

const priya: Who = { id: 'u-priya', name: 'Priya Sharma' };
const vikram: Who = { id: 'u-vikram', name: 'Vikram Rao' };
const cash1000: PaymentLine[] = [{ methodId: 'pm-cash', amountMinor: 100000 }];
let n = 0;
const press = (): PaymentPress => {
  n += 1;
  return { billId: `b-${n}`, invoiceNumber: `ST/2026-27/000${n}`, place: 'T7', requestId: `req-${n}`, lines: cash1000, text: '₹1,000.00 Cash', before: [], by: priya };
};
/** A main PC that answers each send in turn; it checks that the record held the payment before it arrived. */
function mainPc(owed: FakeOwed, ...answers: (Error | 'recorded')[]) {
  return vi.fn(async (billId: string, requestId: string, _lines: PaymentLine[]) => {
    expect(owed.entries.map((e) => e.id)).toContain(paymentEntryId(requestId));
    const next = answers.shift();
    if (next instanceof Error) throw next;
    return bill({ id: billId, paidMinor: 100000 });
  });
}
const entryOf = (p: PaymentPress) => owedEntries().find((e) => e.id === paymentEntryId(p.requestId)) as PaymentEntry | undefined;

describe('a payment pressed here', () => {
  let owed: FakeOwed;
  beforeEach(async () => {
    resetOwedForTests();
    owed = fakeOwed();
    fakeFetch(() => ({ status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } }), { owed });
    await loadOwed();
    setSignedIn(priya);
  });
  afterEach(() => {
    vi.useRealTimers();
    setSignedIn(null);
  });

  it('is on disk while it goes and off it before the answer is said', async () => {
    const ok = press();
    await expect(sendPayment(ok, { send: mainPc(owed, 'recorded') })).resolves.toMatchObject({ id: ok.billId });
    expect(owed.entries).toEqual([]);
  });

  it('refused on the first send: kept as refused until its presser sees it, unless the form that pressed it shows it', async () => {
    const unseen = press();
    await expect(sendPayment(unseen, { send: mainPc(owed, paidElsewhere) })).rejects.toMatchObject({ name: 'RefusedPayment', noted: true });
    expect(owed.entries).toEqual([expect.objectContaining({ id: paymentEntryId(unseen.requestId), state: 'refused', why: 'Bill ST/2026-27/00041 is paid.' })]);
    const seen = press();
    await expect(sendPayment(seen, { send: mainPc(owed, paidElsewhere), seenHere: () => true })).rejects.toBeInstanceOf(RefusedPayment);
    expect(owed.entries.map((e) => e.id)).toEqual([paymentEntryId(unseen.requestId)]);
  });

  it('refused while the record cannot be written: said as not noted; the disk still holds it as sent, and it is never sent again from here', async () => {
    const p = press();
    const send = vi.fn(async () => {
      owed.failWrites = true;
      throw paidElsewhere;
    });
    await expect(sendPayment(p, { send })).rejects.toMatchObject({ name: 'RefusedPayment', noted: false });
    expect(owed.entries).toEqual([expect.objectContaining({ id: paymentEntryId(p.requestId), state: 'sending' })]);
    expect(entryOf(p)?.state).toBe('refused');
    repeatMine(send);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['"The money was given back": it ends, never sent', 'givenBack', []],
    ['"Send it again": the same request goes once, recorded', 'sendAgain', [[expect.any(String), expect.any(String), cash1000]]],
  ] as const)('refused while the record cannot be written, then the page reloaded: held for its presser, %s', async (_name, decision, sends) => {
    const p = press();
    const refuse = vi.fn(async () => {
      owed.failWrites = true;
      throw paidElsewhere;
    });
    await expect(sendPayment(p, { send: refuse, seenHere: () => true })).rejects.toMatchObject({ name: 'RefusedPayment', noted: false });
    // A reload: the page forgets what it learned; the disk, mended, holds the payment as sent.
    owed.failWrites = false;
    resetOwedForTests();
    await loadOwed();
    const send = mainPc(owed, 'recorded');
    repeatMine(send);
    await expect(repeatPayment(paymentEntryId(p.requestId), send)).resolves.toBeUndefined();
    expect(send).not.toHaveBeenCalled();
    expect(owed.entries).toEqual([expect.objectContaining({ state: 'sending' })]);
    if (decision === 'givenBack') await moneyGivenBack(paymentEntryId(p.requestId), [], async (billId) => bill({ id: billId }));
    else await repeatPayment(paymentEntryId(p.requestId), send, true);
    expect(send.mock.calls).toEqual(sends);
    expect(owed.entries).toEqual([]);
  });

  const atPress = payment('Card', 50000);
  const cameIn = payment('Cash', 100000);
  const unread = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
  it.each([
    ['nothing came in since the press', [atPress], [], true],
    ['what came in was shown', [atPress, cameIn], [cameIn.id], true],
    ['a payment came in that was not shown', [atPress, cameIn], [], false],
    ['the bill cannot be read', unread, [], false],
  ] as const)('stopped on its way, "The money was given back" with %s: it ends only then', async (_name, now, named, ends) => {
    const p = { ...press(), before: [atPress.id] };
    // The page that sent it stopped: the disk holds it as on its way.
    const stopped: PaymentEntry = { ...p, id: paymentEntryId(p.requestId), kind: 'payment', at: '', state: 'sending', why: null, tries: 0 };
    owed.entries.push(stopped);
    resetOwedForTests();
    await loadOwed();
    const read = vi.fn(async (billId: string) => {
      if (now instanceof Error) throw now;
      return bill({ id: billId, payments: [...now] });
    });
    const given = moneyGivenBack(paymentEntryId(p.requestId), named, read);
    if (ends) await given;
    else await expect(given).rejects.toBeInstanceOf(NotEnded);
    expect(read).toHaveBeenCalledWith(p.billId);
    expect(owed.entries.map((e) => e.id)).toEqual(ends ? [] : [paymentEntryId(p.requestId)]);
  });

  it('a repeat goes only once the disk holds it as on its way again: nothing is sent while it cannot', async () => {
    vi.useFakeTimers();
    const p = press();
    const send = mainPc(owed, lost, 'recorded');
    await expect(sendPayment(p, { send, pauseMs: 60_000 })).rejects.toBeInstanceOf(KeptPayment);
    owed.failWrites = true;
    await expect(repeatPayment(paymentEntryId(p.requestId), send)).rejects.toBeInstanceOf(NotSentAgain);
    expect(send).toHaveBeenCalledTimes(1);
    expect(owed.entries).toEqual([expect.objectContaining({ state: 'unknown', tries: 1 })]);
    owed.failWrites = false;
    await repeatPayment(paymentEntryId(p.requestId), send);
    expect(send).toHaveBeenCalledTimes(2);
    expect(owed.entries).toEqual([]);
  });

  it.each([
    ['paid meanwhile', 'paid', true],
    ['still open', 'unpaid', false],
  ] as const)('refused and kept for its presser, its bill %s: told to give the money back, and to take it again only while the bill takes payments', async (_name, status, closed) => {
    const p = press();
    fakeFetch((call) => (call.path === `/api/v1/bills/${p.billId}` ? { body: bill({ id: p.billId, status }) } : 'network'), { owed });
    await expect(sendPayment(p, { send: mainPc(owed, paidElsewhere) })).rejects.toBeInstanceOf(RefusedPayment);
    await vi.waitFor(() => expect(owed.entries).toEqual([expect.objectContaining({ state: 'refused', ...(closed ? { billClosed: true } : {}) })]));
    const said = notRecordedText(entryOf(p)!);
    expect(said.endsWith(closed ? 'is paid. Give the money back.' : 'is paid. Give the money back or take the payment again.')).toBe(true);
  });

  it('a session that ended before the first send: kept for its presser, not refused', async () => {
    vi.useFakeTimers();
    const p = press();
    await expect(sendPayment(p, { send: mainPc(owed, signedOut), pauseMs: 60_000 })).rejects.toBeInstanceOf(KeptPayment);
    expect(owed.entries).toEqual([expect.objectContaining({ id: paymentEntryId(p.requestId), state: 'unknown', why: SIGNED_OUT_WHY })]);
  });

  it('is not sent at all when the station cannot keep it', async () => {
    owed.failWrites = true;
    const send = vi.fn();
    await expect(sendPayment(press(), { send })).rejects.toBeInstanceOf(NotKept);
    expect(send).not.toHaveBeenCalled();
  });

  it.each([
    ['recorded', ['recorded'], 'gone', 'recorded'],
    ['refused: kept until its owner sees it', [paidElsewhere], 'refused', 'refused'],
    ['answered 500', [locked], 'unknown', null],
    ['answered 503', [busy], 'unknown', null],
    ['answered 401', [signedOut], 'unknown', null],
    ['no answer either', [lost], 'unknown', null],
  ] as const)('lost, then its repeat by itself is %s', async (_name, answers, onDisk, outcome) => {
    vi.useFakeTimers();
    const p = press();
    const send = mainPc(owed, lost, ...answers);
    await expect(sendPayment(p, { send })).rejects.toBeInstanceOf(KeptPayment);
    expect(entryOf(p)).toMatchObject({ state: 'unknown', tries: 1, by: priya });
    await vi.advanceTimersByTimeAsync(1000);
    await vi.waitFor(() => expect(send).toHaveBeenCalledTimes(2));
    // The same request: its own id and lines.
    expect(send.mock.calls[1]).toEqual([p.billId, p.requestId, cash1000]);
    await vi.waitFor(() => {
      const kept = owed.entries.find((e) => e.id === paymentEntryId(p.requestId)) as PaymentEntry | undefined;
      if (onDisk === 'gone') expect(kept).toBeUndefined();
      else expect(kept?.state).toBe(onDisk);
    });
    expect(outcomeOf(p.billId)?.kind ?? null).toBe(outcome);
  });

  it('is waited for by a sign-out until its answer is on disk, its own repeat included; the wait ends at its limit regardless', async () => {
    vi.useFakeTimers();
    const p = press();
    let answer: () => void = () => undefined;
    const send = vi.fn(
      (billId: string) =>
        new Promise<ReturnType<typeof bill>>((resolve, reject) => {
          answer = send.mock.calls.length === 1 ? () => reject(lost) : () => resolve(bill({ id: billId, paidMinor: 100000 }));
        }),
    );
    const ended: string[] = [];
    const off = onPaymentEnded((e, end) => ended.push(`${e.id} ${end}`));
    void sendPayment(p, { send }).catch(() => undefined);
    await vi.waitFor(() => expect(send).toHaveBeenCalledTimes(1));
    expect(paymentsOnTheirWay().map((e) => e.id)).toEqual([paymentEntryId(p.requestId)]);
    let settled = false;
    void paymentsSettled(90_000).then(() => (settled = true));
    answer();
    await vi.advanceTimersByTimeAsync(999);
    // No answer: its own repeat is due, and the wait goes on.
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(send).toHaveBeenCalledTimes(2));
    answer();
    await vi.waitFor(() => expect(settled).toBe(true));
    expect(owed.entries).toEqual([]);
    expect(ended).toEqual([`${paymentEntryId(p.requestId)} unknown`, `${paymentEntryId(p.requestId)} recorded`]);
    off();

    const stuck = press();
    void sendPayment(stuck, { send: () => new Promise(() => undefined) }).catch(() => undefined);
    await vi.waitFor(() => expect(paymentsOnTheirWay()).toHaveLength(1));
    let limit = false;
    void paymentsSettled(90_000).then(() => (limit = true));
    await vi.advanceTimersByTimeAsync(89_999);
    expect(limit).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(limit).toBe(true);
  });

  it('is sent again only in the session of the person who pressed it', async () => {
    vi.useFakeTimers();
    const p = press();
    const send = mainPc(owed, lost, 'recorded');
    await expect(sendPayment(p, { send })).rejects.toBeInstanceOf(KeptPayment);
    setSignedIn(vikram);
    await vi.advanceTimersByTimeAsync(1000);
    repeatMine(send);
    await vi.advanceTimersByTimeAsync(10);
    expect(send).toHaveBeenCalledTimes(1);
    expect(entryOf(p)?.state).toBe('unknown');
    setSignedIn(priya);
    repeatMine(send);
    await vi.waitFor(() => expect(send).toHaveBeenCalledTimes(2));
    await vi.waitFor(() => expect(owed.entries).toEqual([]));
  });
});

describe('what the station says of a kept payment', () => {
  const entry = (fields: Partial<PaymentEntry>): PaymentEntry => ({
    ...press(),
    id: 'pay:x',
    kind: 'payment',
    at: '2026-12-16T10:00:00Z',
    state: 'unknown',
    why: null,
    tries: 1,
    ...fields,
  });
  const again = '"Send the same payment again" repeats this same payment; the main PC cannot record it twice.';
  it.each([
    ['its first send still waiting', entry({ state: 'sending', tries: 0 }), priya, true, "Waiting for the main PC's answer for ₹1,000.00 Cash…", true],
    [
      'its first send still waiting, to someone else',
      entry({ state: 'sending', tries: 0 }),
      vikram,
      true,
      "Priya Sharma's payment of ₹1,000.00 Cash is waiting for the main PC's answer; until it comes this station takes no other payment on this bill.",
      true,
    ],
    ['on its way again', entry({}), priya, true, 'No answer came back for ₹1,000.00 Cash. Sending the same payment again to learn whether it was recorded…'],
    [
      'on its way again after a failure',
      entry({ why: 'The main PC failed: database is locked' }),
      priya,
      true,
      'The main PC answered "The main PC failed: database is locked" for ₹1,000.00 Cash: that does not say whether it was recorded. Sending the same payment again to learn it…',
    ],
    ['no answer to the repeat either', entry({ tries: 2 }), priya, false, `No answer came back for ₹1,000.00 Cash, also when it was sent again: it may or may not be recorded. ${again}`],
    [
      'the repeat answered by a failing main PC',
      entry({ tries: 2, why: 'The main PC failed: database is locked' }),
      priya,
      false,
      `₹1,000.00 Cash may or may not be recorded: the main PC answered "The main PC failed: database is locked." ${again}`,
    ],
    [
      'the session ended',
      entry({ tries: 2, why: SIGNED_OUT_WHY }),
      priya,
      false,
      `₹1,000.00 Cash may or may not be recorded: the session ended before the main PC's answer came. Sign in again to learn whether it was recorded: it is sent again then. ${again}`,
    ],
    [
      'on its way when the station stopped',
      entry({ state: 'sending', tries: 0 }),
      priya,
      false,
      '₹1,000.00 Cash was on its way to the main PC when this station stopped, and what the main PC answered was not noted here: it may be recorded, or it may have been refused and said so. If you gave the money back, press "The money was given back"; if you still hold it, "Send it again" sends this same payment, which the main PC cannot record twice.',
    ],
    [
      'on its way when the station stopped, to someone else',
      entry({ state: 'sending', tries: 1 }),
      vikram,
      false,
      "Priya Sharma's payment of ₹1,000.00 Cash was on its way to the main PC when this station stopped: it may or may not be recorded. It is settled when Priya Sharma signs in here; until then this station takes no other payment on this bill.",
    ],
    [
      'to someone else',
      entry({ tries: 2 }),
      vikram,
      false,
      "Priya Sharma's payment of ₹1,000.00 Cash got no answer: it may or may not be recorded. It is settled when Priya Sharma signs in here; until then this station takes no other payment on this bill.",
    ],
  ])('%s', (_name, e, me, sending, text, firstSend = false) => {
    expect(unknownText(e, me, sending, firstSend)).toBe(text);
  });

  it.each([
    ['the bill as read now takes no more payments', true, 'Give the money back.'],
    ['the bill as read now is unpaid', false, 'Give the money back or take the payment again.'],
    ['the bill not read now (the sign-in page)', null, 'Give the money back, or take the payment again if the bill is still unpaid.'],
  ])('a refusal nobody saw, %s', (_name, closed, todo) => {
    // Known closed before is not what the bill is now: the words follow the bill as read.
    expect(notRecordedText(entry({ state: 'refused', why: 'Only 758.00 is left to pay.', billClosed: !closed }), closed)).toMatch(
      new RegExp(`^₹1,000\\.00 Cash for bill ST/2026-27/000\\d+ \\(T7\\) was not recorded: Only 758\\.00 is left to pay\\. ${todo.replace(/[.,]/g, '\\$&')}$`),
    );
  });

  it.each([
    ['nothing since the press', [], 'The bill holds no payment since your press.'],
    [
      'one payment since',
      [payment('Cash', 100000)],
      'The bill holds ₹1,000.00 Cash since your press: it may be yours. If you gave the money back, it is still counted in your drawer: ask a manager to refund it.',
    ],
    [
      'two payments since',
      [payment('Cash', 100000), payment('UPI', 25800)],
      'The bill holds ₹1,000.00 Cash and ₹258.00 UPI since your press: one of them may be yours. If you gave the money back, it is still counted in your drawer: ask a manager to refund it.',
    ],
  ])('what the bill holds since a stopped press: %s', (_name, since, text) => {
    expect(sincePressText(since)).toBe(text);
  });

  it.each([
    ['payments at the press are not since it; refunds are no payment', ['p-Card-50000'], ['p-Cash-100000']],
    ['kept without the payments at its press: all are since it', undefined, ['p-Card-50000', 'p-Cash-100000']],
  ])('what came in since the press: %s', (_name, before, since) => {
    const now = bill({ payments: [payment('Card', 50000), payment('Cash', 100000), { ...payment('Cash', 2000), id: 'r1', kind: 'refund' }] });
    expect(sincePress({ before: before as string[] }, now).map((p) => p.id)).toEqual(since);
  });

  it('a refusal nobody saw names the bill and what to do', () => {
    expect(notRecordedText(entry({ state: 'refused', why: 'Bill ST/2026-27/00041 is paid.' }))).toMatch(
      /^₹1,000\.00 Cash for bill ST\/2026-27\/000\d+ \(T7\) was not recorded: Bill ST\/2026-27\/00041 is paid\. Give the money back or take the payment again\.$/,
    );
  });

  it.each([
    [cash1000, '₹1,000.00 Cash'],
    [[{ methodId: 'pm-card', amountMinor: 50 }, { methodId: 'pm-upi', amountMinor: 225800 }], '₹0.50 Card and ₹2,258.00 UPI'],
    [[], 'The payment'],
  ])('names the lines %j as %s', (lines, text) => {
    expect(linesText(lines, METHODS)).toBe(text);
  });
});
