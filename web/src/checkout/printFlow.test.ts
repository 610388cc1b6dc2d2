import { describe, expect, it, vi } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import { printBillFlow } from './printFlow';

describe('print bill', () => {
  const run = async (fields: { status?: string; dueMinor?: number; upiQr?: boolean; open?: ReturnType<typeof upiRequest> | null; latest?: ReturnType<typeof upiRequest> | null; printed?: boolean }) => {
    const printBill = vi.fn(async () => (fields.printed === false ? false : ('here' as const)));
    const newUpi = vi.fn(async () => upiRequest({ id: 'upi-new' }));
    const result = await printBillFlow({
      bill: { id: 'b1', status: (fields.status ?? 'unpaid') as 'unpaid', dueMinor: fields.dueMinor ?? 42000 },
      upiQr: fields.upiQr ?? true,
      open: fields.open ?? null,
      printer: { printBill, printKot: vi.fn() },
      loadUpi: async () => fields.latest ?? null,
      newUpi,
    });
    return { result, options: (printBill.mock.calls[0] as unknown[])[1], made: newUpi.mock.calls.length };
  };

  it.each([
    ['unpaid, own QR on, none yet: a new QR', {}, { upiRequestId: 'upi-new', reprint: false }, 1],
    ['a usable QR is reused', { latest: upiRequest({ id: 'upi-7', status: 'claimed' }) }, { upiRequestId: 'upi-7', reprint: false }, 0],
    ['an expired QR is replaced', { latest: upiRequest({ status: 'expired' }) }, { upiRequestId: 'upi-new', reprint: false }, 1],
    ['a QR for more than is now due is replaced', { dueMinor: 32000, latest: upiRequest({ amountMinor: 42000 }) }, { upiRequestId: 'upi-new', reprint: false }, 1],
    ['a QR whose own bill figures say less is due is replaced', { latest: upiRequest({ amountMinor: 42000, billDueMinor: 32000 }) }, { upiRequestId: 'upi-new', reprint: false }, 1],
    ['a QR for part of the due is reused', { latest: upiRequest({ id: 'upi-8', amountMinor: 10000 }) }, { upiRequestId: 'upi-8', reprint: false }, 0],
    ['a gateway QR is taken as it is', { open: upiRequest({ id: 'gwp-1', provider: 'paynest' }) }, { upiRequestId: 'gwp-1', reprint: false }, 0],
    ['a claimed QR asking no more than is due is reused', { open: upiRequest({ id: 'upi-9', status: 'claimed' }) }, { upiRequestId: 'upi-9', reprint: false }, 0],
    // A new QR would cancel the claim the cashier still has to check at the bank.
    ['a claimed QR asking more than is due is left off, not replaced', { dueMinor: 32000, latest: upiRequest({ status: 'claimed', amountMinor: 42000 }) }, { reprint: false }, 0],
    ['a claimed QR open on the form whose own bill figures say less is due is left off', { open: upiRequest({ status: 'claimed', billDueMinor: 32000 }) }, { reprint: false }, 0],
    ['a gateway QR asking more than is due is left off', { dueMinor: 32000, open: upiRequest({ id: 'gwp-2', provider: 'paynest' }) }, { reprint: false }, 0],
    ['a paid bill carries no QR', { status: 'paid', dueMinor: 0 }, { reprint: false }, 0],
    ['own QR off and none open: no QR', { upiQr: false }, { reprint: false }, 0],
  ])('%s', async (_name, fields, options, made) => {
    const out = await run(fields);
    expect(out.options).toEqual(options);
    expect(out.made).toBe(made);
  });

  it('without a bill printer it hands back the QR for the page printing', async () => {
    expect((await run({ printed: false })).result).toMatchObject({ printed: false, upi: { id: 'upi-new' } });
  });
});
