import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiError } from '../api/client';
import { HoldsOtherwise, OutcomeNotKnown } from '../api/lostAnswer';
import { kcancel } from '../../test/kitchenFixtures';
import { fakeFetch, line, order } from '../../test/orderFixtures';
import { resolveOnce } from './kitchenApi';

// A cancel request answered at two kitchen screens, this one's answer lost: the dish's history says what was decided.
const LOST = { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
const request = kcancel({ id: 'chg1', lineId: 'curry', orderNumber: 1013, quantity: 1, itemName: 'Egg Curry' });
const onOrder = order({ id: 'ord-13', orderNumber: 1013, items: [line({ id: 'curry', itemName: 'Egg Curry' })] });

afterEach(() => vi.unstubAllGlobals());

describe('a cancel request answered while its answer was lost', () => {
  it.each([
    ['still waiting: not made, the relay’s failure', 'pending', 'accept', 'failure'],
    ['stopped, as this press asked: done', 'accepted', 'accept', 'done'],
    ['kept, as this press asked: done', 'rejected', 'reject', 'done'],
    ['kept at the other screen first, this press asked to stop it: said', 'rejected', 'accept', 'Another kitchen screen answered this cancel request first: 1 × Egg Curry was already made and stays on the order.'],
    ['stopped at the other screen first, this press asked to keep it: said', 'accepted', 'reject', 'Another kitchen screen answered this cancel request first: stopped, 1 × Egg Curry is cancelled.'],
    ['taken back by the cashier first: said', 'withdrawn', 'accept', 'The cashier took this cancel request back first: 1 × Egg Curry stays on the order.'],
    ['the decision could not be read: it may have been answered', null, 'accept', 'No answer came back: the cancel request may have been answered. Look at the ticket before you answer it again.'],
  ] as const)('%s', async (_name, status, decision, outcome) => {
    fakeFetch((call) => {
      if (call.method === 'POST') return LOST;
      if (call.path === '/api/v1/kitchen/changes') return { body: status === 'pending' ? [request] : [] };
      if (call.path === '/api/v1/orders') return { body: [onOrder] };
      if (status === null) return LOST;
      return { body: { current: 1, stages: {}, cancelled: 0, requests: [{ id: 'chg1', status, quantity: 1, reason: '' }] } };
    });
    const result = await resolveOnce(request, { decision, note: '' }).then(
      () => 'done',
      (e: unknown) => e,
    );
    if (outcome === 'done' || outcome === 'failure') {
      expect(outcome === 'done' ? result : (result as ApiError).message).toBe(outcome === 'done' ? 'done' : 'Cannot reach the main PC.');
    } else {
      expect(result).toBeInstanceOf(status === null ? OutcomeNotKnown : HoldsOtherwise);
      expect((result as Error).message).toBe(outcome);
    }
  });
});
