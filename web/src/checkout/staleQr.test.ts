import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { upiRequest } from '../../test/billFixtures';
import { DUE_CHANGED, replaceStaleQr } from './staleQr';

describe('a QR made before a part payment', () => {
  const run = async (latest: UpiRequest | null, bill = { id: 'b1', dueMinor: 32000, status: 'unpaid' }, cancelFails?: ApiError) => {
    let stored = latest;
    const cancel = vi.fn(async (q: UpiRequest, reason: string) => {
      stored = { ...q, status: 'cancelled', closeReason: reason };
      if (cancelFails) throw cancelFails;
      return stored;
    });
    const make = vi.fn(async () => upiRequest({ id: 'upi-new', amountMinor: bill.dueMinor }));
    const made = await replaceStaleQr(bill, { load: async () => stored, cancel, make }).catch((e: unknown) => e);
    return { made, cancelled: cancel.mock.calls.map((c) => c[1]), makes: make.mock.calls.length };
  };
  const lostAnswer = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');

  it.each([
    ['asks the whole old due: cancelled and made again', upiRequest({ amountMinor: 42000, billDueMinor: 32000 }), [DUE_CHANGED], 1],
    ['asks what is due: kept', upiRequest({ amountMinor: 32000, billDueMinor: 32000 }), [], 0],
    ['asks part of what is due: kept', upiRequest({ amountMinor: 10000, billDueMinor: 32000 }), [], 0],
    ['the customer says it was paid: kept for the cashier', upiRequest({ amountMinor: 42000, status: 'claimed' }), [], 0],
    ['already closed: nothing to do', upiRequest({ amountMinor: 42000, status: 'cancelled' }), [], 0],
    ['a gateway QR: the gateway panel deals with it', upiRequest({ amountMinor: 42000, provider: 'paynest' }), [], 0],
    ['no QR at all', null, [], 0],
    ['the main PC knows less is due than this screen', upiRequest({ amountMinor: 32000, billDueMinor: 20000 }), [DUE_CHANGED], 1],
  ])('%s', async (_name, latest, cancelled, makes) => {
    const out = await run(latest);
    expect(out.cancelled).toEqual(cancelled);
    expect(out.makes).toBe(makes);
  });

  it('a paid bill only loses its QR', async () => {
    const out = await run(upiRequest({ amountMinor: 42000, billDueMinor: 0, billStatus: 'paid' }), { id: 'b1', dueMinor: 0, status: 'paid' });
    expect([out.cancelled, out.makes]).toEqual([[DUE_CHANGED], 0]);
  });

  it('a cancel whose answer was lost is read back before the new QR', async () => {
    const out = await run(upiRequest({ amountMinor: 42000 }), undefined, lostAnswer);
    expect(out.makes).toBe(1);
  });

  it('a cancel another station got in first: no second new QR', async () => {
    const out = await run(upiRequest({ amountMinor: 42000 }), undefined, new ApiError(409, 'UPI_CHANGED', 'changed'));
    expect([out.made instanceof ApiError, out.makes]).toEqual([true, 0]);
  });
});
