import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { upiRequest } from '../../test/billFixtures';
import { DUE_CHANGED, replaceStaleQr } from './staleQr';

describe('a QR made before a part payment', () => {
  type Step = 'made' | 'dropped' | 'lost' | 'refused' | 'paid meanwhile' | 'unreadable';
  /** The cancel goes as `step` says; loads answer what the main PC holds. */
  const run = async (latest: UpiRequest | null, bill = { id: 'b1', dueMinor: 32000, status: 'unpaid' }, step: Step = 'made') => {
    let stored = latest;
    let loads = 0;
    const load = vi.fn(async () => {
      loads += 1;
      if (step === 'unreadable' && loads > 1) throw new ApiError(0, 'NETWORK', 'Cannot reach the local server.');
      return stored;
    });
    const cancel = vi.fn(async (q: UpiRequest, reason: string) => {
      if (step === 'dropped' || step === 'unreadable') throw new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
      if (step === 'paid meanwhile') {
        stored = { ...q, status: 'verified' };
        throw new ApiError(409, 'UPI_CHANGED', 'changed');
      }
      if (step === 'refused') {
        // Another station cancelled it and made the new one.
        stored = upiRequest({ id: 'upi-theirs', amountMinor: bill.dueMinor });
        throw new ApiError(409, 'UPI_CHANGED', 'changed');
      }
      stored = { ...q, status: 'cancelled', closeReason: reason };
      if (step === 'lost') throw new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
      return stored;
    });
    const make = vi.fn(async () => upiRequest({ id: 'upi-new', amountMinor: bill.dueMinor }));
    const outcome = await replaceStaleQr(bill, { load, cancel, make });
    return { outcome, cancelled: cancel.mock.calls.map((c) => c[1]), makes: make.mock.calls.length };
  };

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
    expect([out.cancelled, out.makes, out.outcome]).toEqual([[DUE_CHANGED], 0, { kind: 'cancelled', made: null }]);
  });

  const stale = upiRequest({ id: 'upi-1', amountMinor: 42000 });
  it.each([
    ['its answer was lost: read back as cancelled, the new QR follows', 'lost', 'cancelled', 1],
    ['it never reached the main PC: the old QR is still live', 'dropped', 'live', 0],
    ['it failed and nothing can be read: still taken as live', 'unreadable', 'live', 0],
    ['another station got in first: no second new QR', 'refused', 'fine', 0],
    ['it was paid meanwhile: nothing more to do', 'paid meanwhile', 'fine', 0],
  ] as const)('a cancel %s', async (_name, step, kind, makes) => {
    const out = await run(stale, undefined, step);
    expect([out.outcome.kind, out.makes]).toEqual([kind, makes]);
    if (out.outcome.kind === 'live') expect([out.outcome.request.id, out.outcome.dueMinor]).toEqual(['upi-1', 32000]);
  });
});
