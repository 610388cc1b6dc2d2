/**
 * The customers that new-order presses of this station saved to the customer
 * book, kept per person until an order holding them is made. A press whose
 * order got no answer is pressed again, also in a dialog opened again, and
 * after a reload or a restart (its creation, kept in the station's record,
 * names the customer): with the same name and phone it uses the customer the
 * earlier press saved rather than saving the same person twice. A save whose
 * own answer was lost is read back before it is sent again (see `saveCustomerOnce`).
 */
import type { Customer, NewCustomerBody } from '../api/contract/customers';
import { findCustomers, saveCustomer } from '../customers/api';
import { saveCustomerOnce, type SaveCalls, type SaveMemo } from '../customers/saveOnce';
import { keptCustomersOf } from '../owed/creations';
import { owedEntries } from '../owed/record';
import { signedIn } from '../owed/signedIn';

interface Kept {
  name: string;
  phone: string;
  customer: Customer;
}

interface Mine {
  kept: Kept[];
  memo: { current: SaveMemo | null };
}

const byPerson = new Map<string, Mine>();

function mine(): Mine {
  const who = signedIn()?.id ?? '';
  let m = byPerson.get(who);
  if (!m) {
    m = { kept: [], memo: { current: null } };
    byPerson.set(who, m);
  }
  return m;
}

const digits = (text: string) => text.replace(/\D/gu, '');

/** Whether a press typed the name and phone a customer was saved from: the name as typed but for blanks at its ends, the phone's digits. */
export const sameInputs = (a: { name: string; phone: string }, b: { name: string; phone: string }) =>
  a.name.trim() === b.name.trim() && digits(a.phone) === digits(b.phone);

const book: SaveCalls = { find: findCustomers, save: saveCustomer };

/** The customer a creation of this person still to settle was pressed for with these inputs (kept on disk), if any. */
export const keptCustomerFor = (typed: { name: string; phone: string }, entries = owedEntries()) =>
  keptCustomersOf(entries, signedIn()?.id ?? '').find((k) => sameInputs(k, typed)) ?? null;

/**
 * The customer for a press with "Save to the customer book": the one an
 * earlier press saved from the same name and phone while its order is not
 * made yet, else the one saved now.
 */
export async function customerForPress(body: NewCustomerBody, calls: SaveCalls = book): Promise<Customer> {
  const m = mine();
  const kept = m.kept.find((k) => sameInputs(k, body));
  if (kept) return kept.customer;
  const onDisk = keptCustomerFor(body);
  if (onDisk) {
    // The book says who they are now; unread, the press's own inputs stand for them.
    const found = (await calls.find(body.phone.trim() || body.name.trim()).catch(() => [])).find((c) => c.id === onDisk.id);
    const customer = found ?? { id: onDisk.id, name: onDisk.name, phone: onDisk.phone, address: body.address ?? null, creditEnabled: false, creditLimitMinor: null, balanceMinor: 0, orderCount: 0 };
    m.kept.push({ name: body.name, phone: body.phone, customer });
    return customer;
  }
  const { customer } = await saveCustomerOnce(body, m.memo, calls);
  m.memo.current = null;
  m.kept.push({ name: body.name, phone: body.phone, customer });
  return customer;
}

/** An order holding the customer was made: a later press that asks to save them again does so. */
export function orderMadeFor(customerId: string | null | undefined): void {
  if (!customerId) return;
  const m = mine();
  m.kept = m.kept.filter((k) => k.customer.id !== customerId);
}

/** For tests: forgets every kept customer and save. */
export const forgetKept = () => byPerson.clear();
