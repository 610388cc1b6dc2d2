import { describe, expect, it } from 'vitest';
import { bill, payment } from '../../test/billFixtures';
import { ApiError } from '../api/client';
import { requestFor } from '../api/requestId';
import { billMark, refusalText } from './paymentAnswer';
import { paidElsewhereText } from './settled';

describe('the requestId of a press', () => {
  const fresh = () => 'new-id';
  const cash100 = JSON.stringify([{ methodId: 'pm-cash', amountMinor: 10000 }]);
  const card100 = JSON.stringify([{ methodId: 'pm-card', amountMinor: 10000 }]);
  it.each([
    ['nothing kept: a fresh id', null, cash100, 'new-id'],
    ['the same lines pressed again after a refusal: the same payment, the same id', { requestId: 'kept', key: cash100 }, cash100, 'kept'],
    ['another method: another payment, a fresh id', { requestId: 'kept', key: cash100 }, card100, 'new-id'],
    ['another amount: a fresh id', { requestId: 'kept', key: cash100 }, JSON.stringify([{ methodId: 'pm-cash', amountMinor: 20000 }]), 'new-id'],
  ])('%s', (_name, kept, lines, id) => {
    expect(requestFor(kept, lines, fresh).requestId).toBe(id);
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
