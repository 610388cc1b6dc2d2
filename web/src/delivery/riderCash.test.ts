import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { RiderCash } from '../api/contract/delivery';
import { MayHaveRecorded, NotSent, OutcomeNotKnown } from '../api/lostAnswer';
import { receiveAsAsked } from './riderCash';

const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
const ramesh = (...amounts: number[]): RiderCash => ({
  deliveryPersonId: 'rider-1',
  name: 'Ramesh',
  amountMinor: amounts.reduce((a, b) => a + b, 0),
  collections: amounts.map((amountMinor, i) => ({ orderId: `o${i}`, orderNumber: 1000 + i, amountMinor })),
});
const asked = ramesh(45000);

/** What the main PC holds at each read, and what the receive does. */
function calls(reads: (RiderCash[] | Error)[], receive: 'answered' | 'lost') {
  const queue = [...reads];
  return {
    load: vi.fn(async () => {
      const next = queue.shift()!;
      if (next instanceof Error) throw next;
      return next;
    }),
    receive: vi.fn(async () => {
      if (receive === 'lost') throw lost;
      return [];
    }),
  };
}

describe('cash received from a delivery person', () => {
  it.each([
    ['holding what was asked about: received', [[asked]], 'answered', 'received', 1],
    // Another delivery paid since the question: the main PC would take ₹600, not the ₹450 named.
    ['a delivery paid meanwhile: nothing sent, the amount held now said', [[ramesh(45000, 15000)]], 'answered', 'Ramesh holds ₹600.00 now, not the ₹450.00 you confirmed: nothing was received. Press Received again to receive ₹600.00.', 0],
    ['received at another till meanwhile: nothing sent, said', [[]], 'answered', 'Ramesh holds no cash now: it was received meanwhile, at another till. Nothing was received here.', 0],
    ['the cash could not be read at the press: nothing sent', [new Error('Cannot reach the main PC.')], 'answered', NotSent, 0],
    ['answer lost, still holding it: not received, the relay’s failure', [[asked], [asked]], 'lost', lost, 1],
    // Cleared: this press, or another till's Received at the same moment; never shown done.
    ['answer lost, cleared: said, by this press or at another till', [[asked], []], 'lost', MayHaveRecorded, 1],
    ['answer lost, unread: it may have been received', [[asked], new Error('Cannot reach the main PC.')], 'lost', OutcomeNotKnown, 1],
  ] as const)('%s', async (_name, reads, receive, outcome, sent) => {
    const c = calls([...reads] as (RiderCash[] | Error)[], receive);
    const result = await receiveAsAsked(asked, c).catch((e: unknown) => e);
    expect(c.receive).toHaveBeenCalledTimes(sent);
    if (outcome === 'received') expect(result).toEqual({ kind: 'received', list: [] });
    else if (typeof outcome === 'string') expect(result).toMatchObject({ kind: 'changed', told: outcome });
    else if (outcome === lost) expect(result).toBe(lost);
    else expect(result).toBeInstanceOf(outcome);
    if (result instanceof MayHaveRecorded) expect(result.holds).toBe('Since you pressed: Ramesh’s ₹450.00 was received, by this press or at another station.');
  });
});

describe('cash received: what the person held while the press was on its way', () => {
  const later = (...amounts: number[]): RiderCash => ({
    ...ramesh(...amounts),
    collections: amounts.map((amountMinor, i) => ({ orderId: `n${i}`, orderNumber: 2000 + i, amountMinor })),
  });
  /** Read at the press, then each read made while the request travels; the answer comes after the last. */
  function travelling(atPress: RiderCash[], meanwhile: RiderCash[][]) {
    const queue = [atPress, ...meanwhile];
    let answer!: () => void;
    const answered = new Promise<RiderCash[]>((resolve) => (answer = () => resolve([])));
    return {
      load: vi.fn(async () => queue.shift() ?? []),
      receive: vi.fn(() => answered),
      pause: () => {
        if (queue.length > 0) return Promise.resolve();
        answer();
        return new Promise<void>(() => undefined);
      },
    };
  }
  it.each([
    ['unchanged until the answer: received', [[asked], [asked]], 'received'],
    // Vikram received the ₹450 and a ₹500 delivery of his came in before the request arrived.
    ['received at another till, then another delivery: the other amount said, to count', [[], [later(50000)]], 'Ramesh’s ₹500.00 was received, not the ₹450.00 you confirmed: count ₹500.00 from Ramesh.'],
    ['another delivery added: all of it said', [[ramesh(45000, 30000)]], 'Ramesh’s ₹750.00 was received, not the ₹450.00 you confirmed: count ₹750.00 from Ramesh.'],
    ['holding nothing at the last read: by this press or another till', [[asked], []], MayHaveRecorded],
  ] as const)('%s', async (_name, meanwhile, outcome) => {
    const c = travelling([asked], meanwhile as unknown as RiderCash[][]);
    const result = await receiveAsAsked(asked, c).catch((e: unknown) => e);
    expect(c.receive).toHaveBeenCalledTimes(1);
    if (outcome === 'received') expect(result).toEqual({ kind: 'received', list: [] });
    else if (typeof outcome === 'string') expect(result).toMatchObject({ kind: 'other', told: outcome });
    else expect(result).toBeInstanceOf(outcome);
  });
});
