import { describe, expect, it } from 'vitest';
import { bill, METHODS, payment } from '../../test/billFixtures';
import { answerHolds, billMark } from './paymentAnswer';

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
