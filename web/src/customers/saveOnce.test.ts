import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { Customer, NewCustomerBody } from '../api/contract/customers';
import { NotSent, OutcomeNotKnown } from '../api/lostAnswer';
import { saveCustomerOnce, SavedSince, type SaveMemo } from './saveOnce';

const person = (id: string, name: string, phone: string | null): Customer => ({
  id, name, phone, address: null, creditEnabled: false, creditLimitMinor: null, balanceMinor: 0, orderCount: 0,
});
const body: NewCustomerBody = { name: 'Asha Rao', phone: '98450 11111', email: '', address: '', notes: '' };
const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
const refused = new ApiError(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.');

/** A customer book at the main PC; `outcome` says what each save does; `meanwhile`, another station's saves as this one goes. */
function book(outcome: ('saved' | 'lost' | 'dropped' | 'refused')[], others: Customer[] = [], findFails = false, meanwhile: Customer[] = []) {
  const list: Customer[] = [person('c1', 'Asha Rao', '98450 99999')];
  let n = 0;
  const calls = {
    find: vi.fn(async (search: string) => {
      if (findFails) throw lost;
      list.push(...others.splice(0));
      return list.filter((c) => c.name.includes(search) || (c.phone ?? '').includes(search));
    }),
    save: vi.fn(async (b: NewCustomerBody) => {
      list.push(...meanwhile.splice(0));
      const what = outcome[n++];
      if (what === 'dropped') throw lost;
      if (what === 'refused') throw refused;
      const made = person(`new-${n}`, b.name, b.phone);
      list.push(made);
      if (what === 'lost') throw lost;
      return { customer: made };
    }),
  };
  return { list, calls };
}

describe('a new customer saved once', () => {
  it('saved at once', async () => {
    const { calls } = book(['saved']);
    const answer = await saveCustomerOnce(body, { current: null }, calls);
    expect([answer.customer.id, calls.save.mock.calls.length]).toEqual(['new-1', 1]);
  });

  // After a lost answer the book read again lists who is like the typed customer since the first press: this
  // press's save, or the same customer saved at another station meanwhile. Never taken as this press's.
  it.each([
    ['answer lost: the save is listed', ['lost'], [], ['new-1']],
    ['answer lost; another station added the same name with another phone: only the like one is listed', ['lost'], [person('c9', 'Asha Rao', '91234 00000')], ['new-1']],
    ['cut before it was made while another station saved the same customer: theirs is listed', ['dropped'], [person('c9', 'Asha Rao', '98450 11111')], ['c9']],
  ] as const)('%s', async (_name, outcome, meanwhile, listed) => {
    const { calls } = book([...outcome, 'saved'], [], false, [...meanwhile]);
    const memo = { current: null as SaveMemo | null };
    const told = await saveCustomerOnce(body, memo, calls).catch((e: unknown) => e);
    expect(told).toBeInstanceOf(SavedSince);
    expect((told as SavedSince).found.map((c) => c.id)).toEqual(listed);
    expect((told as SavedSince).holds).toMatch(/^Since you pressed: Asha Rao · 98450.11111 was saved to the customer book, by this press or at another station\.$/);
    // Told, the cashier decides: a press again saves a customer of its own.
    const again = await saveCustomerOnce(body, memo, calls);
    expect([again.customer.id, calls.save.mock.calls.length]).toEqual(['new-2', 2]);
  });

  it('a dropped save says so; the next press reads back, finds nothing and saves', async () => {
    const { list, calls } = book(['dropped', 'saved']);
    const memo = { current: null as SaveMemo | null };
    await expect(saveCustomerOnce(body, memo, calls)).rejects.toBe(lost);
    const answer = await saveCustomerOnce(body, memo, calls);
    expect([answer.customer.id, list.filter((c) => c.phone === body.phone).length]).toEqual(['new-2', 1]);
  });

  it('a refusal is not read back', async () => {
    const { calls } = book(['refused']);
    await expect(saveCustomerOnce(body, { current: null }, calls)).rejects.toBe(refused);
    expect(calls.find.mock.calls.length).toBe(1);
  });

  it('with the book unread at the press nothing is sent, press after press, and it says so', async () => {
    const { calls } = book(['saved'], [], true);
    const memo = { current: null as SaveMemo | null };
    await expect(saveCustomerOnce(body, memo, calls)).rejects.toBeInstanceOf(NotSent);
    await expect(saveCustomerOnce(body, memo, calls)).rejects.toThrow(/^Nothing was sent: /);
    expect(calls.save.mock.calls.length).toBe(0);
  });
});
