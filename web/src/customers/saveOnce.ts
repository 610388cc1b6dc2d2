/** A new customer saved once, even when the main PC's answer to the save was lost. */
import { ApiError } from '../api/client';
import type { Customer, CustomerAnswer, NewCustomerBody } from '../api/contract/customers';
import { answerMayBeLost, writeOrRecheck } from '../api/lostAnswer';

export interface SaveCalls {
  find: (search: string) => Promise<Customer[]>;
  save: (body: NewCustomerBody) => Promise<CustomerAnswer>;
}

/** What one form's saving knows between presses: who was in the book before, and whether an answer was lost. */
export interface SaveMemo {
  key: string;
  before: Set<string> | null;
  lost: boolean;
}

export const MAYBE_SAVED = 'The main PC may have saved this customer already. Search for them before saving again.';

const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/gu, '');
/** The book is searched by phone when one is typed, else by name. */
const searchOf = (body: NewCustomerBody) => body.phone.trim() || body.name.trim();
const sameCustomer = (c: Customer, body: NewCustomerBody) =>
  c.name.trim().toLowerCase() === body.name.trim().toLowerCase() && digits(c.phone) === digits(body.phone);

/** The one customer like the typed one that was not in the book before the first press; null when none or unsure. */
async function savedSince(body: NewCustomerBody, before: Set<string> | null, calls: SaveCalls): Promise<CustomerAnswer | null> {
  if (before === null) return null;
  const found = (await calls.find(searchOf(body))).filter((c) => !before.has(c.id) && sameCustomer(c, body));
  return found.length === 1 ? { customer: found[0] } : null;
}

/**
 * Saves the customer. The book is read before the first press of a form,
 * so that after a lost answer the customer this press made can be told from
 * one another station added; the next press reads back before saving again.
 */
export async function saveCustomerOnce(body: NewCustomerBody, memo: { current: SaveMemo | null }, calls: SaveCalls): Promise<CustomerAnswer> {
  const key = JSON.stringify(body);
  if (memo.current?.key !== key) {
    const before = await calls.find(searchOf(body)).then(
      (list) => new Set(list.map((c) => c.id)),
      () => null,
    );
    memo.current = { key, before, lost: false };
  }
  const m = memo.current;
  if (m.lost) {
    const found = await savedSince(body, m.before, calls);
    if (found) return found;
    if (m.before === null) throw new ApiError(0, 'MAYBE_SAVED', MAYBE_SAVED);
  }
  try {
    return await writeOrRecheck(
      () => calls.save(body),
      () => savedSince(body, m.before, calls),
      { maybe: 'the main PC may have saved this customer', check: 'Search for them before saving again.' },
    );
  } catch (failure) {
    m.lost = m.lost || answerMayBeLost(failure);
    throw failure;
  }
}
