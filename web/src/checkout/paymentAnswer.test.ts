import { describe, expect, it } from 'vitest';
import { bill, METHODS, payment } from '../../test/billFixtures';
import { ApiError } from '../api/client';
import { answerHolds, billMark, onBillText, refusalText } from './paymentAnswer';
import { paidElsewhereText } from './settled';

describe('a payments answer holds this press', () => {
  const card100 = { ...payment('Card', 10000), id: 'pay-1' };
  const cash = (amount: number, id: string) => ({ ...payment('Cash', amount), id });
  it.each([
    ['the asked payment is new in the answer', [], [card100], [{ methodId: 'pm-card', amountMinor: 10000 }], true],
    ['an earlier payment answered again', [], [card100], [{ methodId: 'pm-cash', amountMinor: 215800 }], false],
    ['the same amount by another method', [], [card100], [{ methodId: 'pm-cash', amountMinor: 10000 }], false],
    ['the payment was there before the press', [card100], [card100], [{ methodId: 'pm-card', amountMinor: 10000 }], false],
    ['two equal lines need two new payments', [], [cash(500, 'a')], [{ methodId: 'pm-cash', amountMinor: 500 }, { methodId: 'pm-cash', amountMinor: 500 }], false],
    ['two equal lines, two new payments', [], [cash(500, 'a'), cash(500, 'b')], [{ methodId: 'pm-cash', amountMinor: 500 }, { methodId: 'pm-cash', amountMinor: 500 }], true],
    ['nothing asked (nothing due)', [card100], [card100], [], true],
  ])('%s', (_name, before, after, lines, holds) => {
    expect(answerHolds({ payments: before }, { payments: after }, lines, METHODS)).toBe(holds);
  });
});

describe('the bill under the payment form', () => {
  const base = bill();
  it.each([
    ['the same bill loaded again', bill(), false],
    ['a payment came in', bill({ dueMinor: base.dueMinor - 100, payments: [payment('Cash', 100)] }), true],
    ['the total changed', bill({ totalMinor: base.totalMinor + 500 }), true],
    ['another bill', bill({ id: 'b2' }), true],
  ])('%s', (_name, next, changed) => {
    expect(billMark(next) !== billMark(base)).toBe(changed);
  });
});

describe('after the bill changed under a lost payment', () => {
  const card100 = { ...payment('Card', 10000), id: 'pay-1' };
  const cash100 = { ...payment('Cash', 10000), id: 'pay-2' };
  const lines = [{ methodId: 'pm-cash', amountMinor: 10000 }];
  it.each([
    ['this payment came in', [], [cash100], '₹100.00 Cash is on the bill.'],
    ['another till’s card payment came in', [], [card100], '₹100.00 Cash is not on the bill.'],
    ['the same payment stood there before the press', [cash100], [cash100], '₹100.00 Cash is not on the bill.'],
  ])('%s', (_name, before, now, text) => {
    expect(onBillText({ payments: before }, { payments: now }, lines, METHODS)).toBe(text);
  });
});

describe('a refused payment', () => {
  it.each([
    ['the main PC’s reason for a field the form does not mark', new ApiError(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { payments: 'Only 2158.00 is left to pay.' }), 'Only 2158.00 is left to pay.'],
    ['a refusal without fields: its message', new ApiError(409, 'BILL_NOT_OPEN', 'Bill ST/2026-27/00041 is paid.'), 'Bill ST/2026-27/00041 is paid.'],
  ])('shows %s', (_name, failure, text) => {
    expect(refusalText(failure)).toBe(text);
  });

  it.each([
    ['one payment at another till', [], [{ ...payment('Card', 225800), id: 'x' }], 'Your payment was not recorded: this bill was paid at another till (₹2,258.00 Card).'],
    [
      'a part here earlier, the rest there',
      [{ ...payment('Cash', 10000), id: 'a' }],
      [{ ...payment('Cash', 10000), id: 'a' }, { ...payment('UPI', 215800), id: 'b' }],
      'Your payment was not recorded: this bill was paid at another till (₹2,158.00 UPI).',
    ],
  ])('then paid elsewhere: %s', (_name, before, now, text) => {
    expect(paidElsewhereText({ payments: before }, { payments: now })).toBe(text);
  });
});
