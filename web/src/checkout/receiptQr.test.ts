import { describe, expect, it } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import { receiptQr } from './receiptQr';

describe('the QR a receipt carries', () => {
  const bill = (dueMinor: number, status = 'unpaid') => ({ id: 'b1', dueMinor, status });

  it.each([
    ['a waiting QR for the whole due', bill(42000), {}, true],
    ['a QR for part of the due', bill(42000), { amountMinor: 10000 }, true],
    ['a claimed QR for the whole due', bill(42000), { status: 'claimed' as const }, true],
    ['a gateway QR for the due', bill(42000), { provider: 'paynest' }, true],
    ['a waiting QR made before a part payment', bill(32000), {}, false],
    ['a claimed QR made before a part payment', bill(32000), { status: 'claimed' as const }, false],
    ['a claimed QR whose own bill figures say less is due', bill(42000), { status: 'claimed' as const, billDueMinor: 32000 }, false],
    ['a claimed QR of a bill its own figures say is paid', bill(42000), { status: 'claimed' as const, billStatus: 'paid' as const, billDueMinor: 0 }, false],
    ['a gateway QR asking more than is due', bill(32000), { provider: 'paynest' }, false],
    ['a QR of a paid bill', bill(0, 'paid'), { amountMinor: 0 }, false],
    ['a cancelled QR', bill(42000), { status: 'cancelled' as const }, false],
    ['a verified QR', bill(42000), { status: 'verified' as const }, false],
  ])('%s', (_name, figures, fields, carried) => {
    const q = upiRequest(fields);
    expect(receiptQr(figures, q)).toBe(carried ? q : null);
  });

  it('no QR, none carried', () => {
    expect(receiptQr(bill(42000), null)).toBeNull();
  });
});
