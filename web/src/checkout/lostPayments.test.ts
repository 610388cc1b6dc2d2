import { afterEach, describe, expect, it, vi } from 'vitest';
import { bill, METHODS } from '../../test/billFixtures';
import { ApiError } from '../api/client';
import type { PaymentLine } from '../api/contract/bills';
import { forgetOutcome, linesText, lostState, paymentLost, repeatPayment, unknownText, type LostPayment } from './lostPayments';

const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
const paidElsewhere = new ApiError(409, 'BILL_NOT_OPEN', 'Bill ST/2026-27/00041 is paid.');
const cash100: PaymentLine[] = [{ methodId: 'pm-cash', amountMinor: 10000 }];

let n = 0;
const kept = (): LostPayment => {
  n += 1;
  return { billId: `lost-${n}`, requestId: `req-${n}`, lines: cash100, before: bill({ id: `lost-${n}` }), text: linesText(cash100, METHODS) };
};
/** A main PC that answers each send in turn. */
const mainPc = (...answers: (Error | 'recorded')[]) =>
  vi.fn(async (billId: string, _requestId: string, _lines: PaymentLine[]) => {
    const next = answers.shift();
    if (next instanceof Error) throw next;
    return bill({ id: billId, paidMinor: 10000 });
  });
const settle = () => vi.advanceTimersByTimeAsync(1000);

describe('a payment whose answer was lost', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['the repeat is answered: recorded once', ['recorded'], 'recorded', 1],
    ['the repeat is refused: not recorded, with the main PC’s reason', [paidElsewhere], 'refused', 1],
    ['the repeat gets no answer either: still unknown, sent once by itself only', [lost, 'recorded'], 'unknown', 1],
  ] as const)('%s', async (_name, answers, outcome, sends) => {
    vi.useFakeTimers();
    const payment = kept();
    const send = mainPc(...answers);
    paymentLost(payment, send);
    expect(lostState(payment.billId)).toMatchObject({ kind: 'unknown', repeated: false });
    await settle();
    await settle();
    expect(send).toHaveBeenCalledTimes(sends);
    // The same request: its own id and lines, whatever the bill did meanwhile.
    expect(send).toHaveBeenCalledWith(payment.billId, payment.requestId, cash100);
    expect(lostState(payment.billId)?.kind).toBe(outcome);
    if (outcome === 'refused') expect(lostState(payment.billId)).toMatchObject({ reason: 'Bill ST/2026-27/00041 is paid.', code: 'BILL_NOT_OPEN' });
  });

  it('is sent again on a press while unknown, once at a time, and forgotten only after its outcome', async () => {
    vi.useFakeTimers();
    const payment = kept();
    const send = mainPc(lost, 'recorded');
    paymentLost(payment, send);
    await settle();
    expect(lostState(payment.billId)).toMatchObject({ kind: 'unknown', repeated: true });
    forgetOutcome(payment.billId);
    expect(lostState(payment.billId)?.kind).toBe('unknown');
    await Promise.all([repeatPayment(payment.billId, send), repeatPayment(payment.billId, send)]);
    expect(send).toHaveBeenCalledTimes(2);
    expect(send.mock.calls.map((c) => c[1])).toEqual([payment.requestId, payment.requestId]);
    expect(lostState(payment.billId)?.kind).toBe('recorded');
    forgetOutcome(payment.billId);
    expect(lostState(payment.billId)).toBeNull();
  });
});

describe('what the station says of a kept payment', () => {
  const payment = { ...kept(), text: '₹100.00 Cash' };
  it.each([
    ['waiting for the repeat made by itself', { sending: false, repeated: false }, 'No answer came back for ₹100.00 Cash. Sending the same payment again to learn whether it was recorded…'],
    ['sent again on a press', { sending: true, repeated: true }, 'No answer came back for ₹100.00 Cash. Sending the same payment again to learn whether it was recorded…'],
    [
      'no answer to the repeat either',
      { sending: false, repeated: true },
      'No answer came back for ₹100.00 Cash, also when it was sent again: it may or may not be recorded. "Send the same payment again" repeats this same payment; the main PC cannot record it twice.',
    ],
  ])('%s', (_name, flags, text) => {
    expect(unknownText({ kind: 'unknown', payment, ...flags })).toBe(text);
  });

  it.each([
    [cash100, '₹100.00 Cash'],
    [[{ methodId: 'pm-card', amountMinor: 50 }, { methodId: 'pm-upi', amountMinor: 225800 }], '₹0.50 Card and ₹2,258.00 UPI'],
    [[], 'The payment'],
  ])('names the lines %j as %s', (lines, text) => {
    expect(linesText(lines, METHODS)).toBe(text);
  });
});
