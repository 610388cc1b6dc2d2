import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { Order } from '../api/contract/orders';
import { HoldsOtherwise, OutcomeNotKnown } from '../api/lostAnswer';
import { fakeFetch, line, order } from '../../test/orderFixtures';
import { holdLine, withdrawChange } from './api';
import { holdsPeople } from './people/api';

// Order writes that carry the order's version: a lost answer is settled by the order read again.
const LOST = { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
const naan = line({ id: 'naan', itemName: 'Butter Naan', quantity: 2 });
const before = order({ version: 4, items: [naan] });

afterEach(() => vi.unstubAllGlobals());

/** The outcome a write ended with: 'done' (the order read back, version 5), 'failure' (the relay's own), or the message of `kind`. */
function expectOutcome(result: unknown, outcome: string, kind: new (...args: never[]) => Error) {
  if (outcome === 'done') expect((result as Order).version).toBe(5);
  else if (outcome === 'failure') expect((result as ApiError).message).toBe('Cannot reach the main PC.');
  else {
    expect(result).toBeInstanceOf(kind);
    expect((result as Error).message).toBe(outcome);
  }
}

describe('a hold whose answer was lost', () => {
  it.each([
    ['the order did not move: not made, the relay’s failure', { body: order({ version: 4, items: [naan] }) }, 'failure'],
    ['moved, both units on hold: done', { body: order({ version: 5, items: [{ ...naan, held: true }] }) }, 'done'],
    // Another till added a dish on the same version: this hold was refused, nothing of it is held.
    ['moved by another till’s change, nothing held: the relay’s failure', { body: order({ version: 5, items: [naan, line()] }) }, 'failure'],
    ['the order could not be read: it may have been held, said with where to look', LOST, 'No answer came back: Butter Naan may have been put on hold. Look at order #41 before you do it again.'],
  ])('%s', async (_name, read, outcome) => {
    fakeFetch((call) => (call.method === 'POST' ? LOST : read));
    expectOutcome(await holdLine(before, 'naan', undefined).catch((e: unknown) => e), outcome, OutcomeNotKnown);
  });
});

describe('a take-back of a cancel request whose answer was lost', () => {
  const asked = order({ version: 4, items: [naan], changeRequests: [{ id: 'chg1', itemId: 'naan', quantity: 1, reason: '', status: 'pending' }] });
  const history = (status: string) => ({ body: { current: 2, stages: {}, cancelled: 0, requests: [{ id: 'chg1', status, quantity: 1, reason: '' }] } });
  it.each([
    ['still waiting: not made', 'pending', 'failure'],
    ['taken back: done', 'withdrawn', 'done'],
    ['the kitchen stopped the dish first: said', 'accepted', 'The kitchen answered this cancel request first: it stopped the dish, so those units are off the order.'],
    ['the kitchen kept it first: said', 'rejected', 'The kitchen answered this cancel request first: the dish was already made and stays on the order.'],
  ])('%s', async (_name, status, outcome) => {
    fakeFetch((call) => (call.method === 'POST' ? LOST : call.path.endsWith('/history') ? history(status) : { body: order({ version: 5 }) }));
    expectOutcome(await withdrawChange(asked, 'chg1').catch((e: unknown) => e), outcome, HoldsOtherwise);
  });
});

describe('what a people patch asks the order to hold', () => {
  const held = order({ guests: 4, customerName: 'Meera Iyer', customerPhone: '98765 00011', notes: null });
  it.each([
    ['the same, typed with blanks around', { expectedVersion: 1, customerName: ' Meera Iyer ', guests: 4 }, true],
    ['an emptied note is no note', { expectedVersion: 1, notes: '' }, true],
    ['another name', { expectedVersion: 1, customerName: 'Meera' }, false],
    ['other guests', { expectedVersion: 1, guests: 3 }, false],
  ])('%s', (_name, patch, holds) => {
    expect(holdsPeople(held, patch)).toBe(holds);
  });
});
