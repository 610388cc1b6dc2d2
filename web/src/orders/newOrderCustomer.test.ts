import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { Customer, NewCustomerBody } from '../api/contract/customers';
import { putOwed } from '../owed/record';
import { setSignedIn } from '../owed/signedIn';
import { fakeFetch } from '../../test/orderFixtures';
import { keptCreationFor } from '../../test/owedFixtures';
import { customerForPress, forgetKept, orderMadeFor, sameInputs } from './newOrderCustomer';
import { SavedSince } from '../customers/saveOnce';

const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC (the connection closed before the main PC answered).');
const meera: NewCustomerBody = { name: 'Meera Iyer', phone: '9876500011', address: '12 Lake Road' };

/** A customer book at the main PC; `outcome` says what each save does (made and answered, made with the answer cut, cut before it is made). */
function book(outcome: ('saved' | 'lost' | 'dropped')[]) {
  const list: Customer[] = [];
  let n = 0;
  const calls = {
    find: vi.fn(async (search: string) => list.filter((c) => c.name.includes(search) || (c.phone ?? '').includes(search))),
    save: vi.fn(async (b: NewCustomerBody) => {
      const what = outcome[n++] ?? 'saved';
      if (what === 'dropped') throw lost;
      const made: Customer = { id: `c${n}`, name: b.name.trim(), phone: b.phone.trim(), address: b.address ?? null, creditEnabled: false, creditLimitMinor: null, balanceMinor: 0, orderCount: 0 };
      list.push(made);
      if (what === 'lost') throw lost;
      return { customer: made };
    }),
  };
  return { list, calls };
}

beforeEach(() => {
  forgetKept();
  setSignedIn({ id: 'u1', name: 'Priya Nair' });
});

describe('which press typed the inputs a customer was saved from', () => {
  it.each<[string, { name: string; phone: string }, boolean]>([
    ['the same', { name: 'Meera Iyer', phone: '9876500011' }, true],
    ['blanks at the name’s ends, the phone written with a space', { name: ' Meera Iyer ', phone: '98765 00011' }, true],
    ['another name', { name: 'Meera I.', phone: '9876500011' }, false],
    ['the name in other letters', { name: 'meera iyer', phone: '9876500011' }, false],
    ['another phone', { name: 'Meera Iyer', phone: '9876500012' }, false],
    ['no phone', { name: 'Meera Iyer', phone: '' }, false],
  ])('%s', (_name, typed, same) => {
    expect(sameInputs({ name: 'Meera Iyer', phone: '9876500011' }, typed)).toBe(same);
  });
});

describe('the customer of a press with "Save to the customer book"', () => {
  it.each<[string, ('saved' | 'lost' | 'dropped')[], NewCustomerBody, string, number]>([
    ['pressed again with the same inputs: the saved one', ['saved'], { ...meera, address: '14 Lake Road' }, 'c1', 1],
    ['pressed again with another name: saved anew', ['saved'], { ...meera, name: 'Meera I.' }, 'c2', 2],
  ])('%s', async (_name, outcome, again, id, customers) => {
    const { list, calls } = book(outcome);
    const first = await customerForPress(meera, calls);
    expect(first.id).toBe('c1');
    expect((await customerForPress(again, calls)).id).toBe(id);
    expect(list.length).toBe(customers);
  });

  it('its answer lost: the customer read back is listed for the cashier to pick, not taken as this press’s', async () => {
    const { list, calls } = book(['lost']);
    const told = await customerForPress(meera, calls).catch((e: unknown) => e);
    expect(told).toBeInstanceOf(SavedSince);
    expect((told as SavedSince).found.map((c) => c.id)).toEqual(['c1']);
    expect(list.length).toBe(1);
  });

  it('cut before it was made: the press says so; the next reads back, finds nothing and saves once', async () => {
    const { list, calls } = book(['dropped']);
    await expect(customerForPress(meera, calls)).rejects.toBe(lost);
    expect((await customerForPress(meera, calls)).id).toBe('c2');
    expect(list.length).toBe(1);
  });

  it('once an order holding the customer is made, a later press that asks to save them saves them', async () => {
    const { list, calls } = book([]);
    await customerForPress(meera, calls);
    orderMadeFor('c9');
    expect((await customerForPress(meera, calls)).id).toBe('c1');
    orderMadeFor('c1');
    expect((await customerForPress(meera, calls)).id).toBe('c2');
    expect(list.length).toBe(2);
  });

  it('is kept for the person who pressed', async () => {
    const { calls } = book([]);
    await customerForPress(meera, calls);
    setSignedIn({ id: 'u2', name: 'Vikram Shah' });
    expect((await customerForPress(meera, calls)).id).toBe('c2');
    setSignedIn({ id: 'u1', name: 'Priya Nair' });
    expect((await customerForPress(meera, calls)).id).toBe('c1');
  });
});

describe('after a reload, a creation still to settle that the station’s record keeps', () => {
  /** The record holds Priya's creation for Meera (customer c7), pressed before the reload. */
  async function keptForMeera() {
    fakeFetch(() => ({ status: 404 }));
    await putOwed(keptCreationFor({ id: 'c7', name: 'Meera Iyer', phone: '98765 00011' }));
  }
  const c7: Customer = { id: 'c7', name: 'Meera Iyer', phone: '9876500011', address: null, creditEnabled: true, creditLimitMinor: 500000, balanceMinor: 0, orderCount: 0 };

  it.each<[string, string, NewCustomerBody, string, boolean]>([
    ['the same name and phone: the customer it was pressed for, as the book has them', 'u1', meera, 'c7', false],
    ['another name: saved', 'u1', { ...meera, name: 'Meera I.' }, 'c1', true],
    ['another person signed in: saved', 'u2', meera, 'c1', true],
  ])('%s', async (_name, who, typed, id, saved) => {
    await keptForMeera();
    setSignedIn({ id: who, name: 'Someone' });
    const { list, calls } = book([]);
    list.push(c7);
    const customer = await customerForPress(typed, calls);
    expect([customer.id, calls.save.mock.calls.length > 0]).toEqual([id, saved]);
    if (!saved) expect(customer.creditEnabled).toBe(true);
  });
});
