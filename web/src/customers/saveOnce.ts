/** A new customer saved once, even when the main PC's answer to the save was lost. */
import { ApiError, errorText } from '../api/client';
import type { Customer, CustomerAnswer, NewCustomerBody } from '../api/contract/customers';
import { answerMayBeLost, MayHaveRecorded, NotSent, OutcomeNotKnown, sinceText } from '../api/lostAnswer';

export interface SaveCalls {
  find: (search: string) => Promise<Customer[]>;
  save: (body: NewCustomerBody) => Promise<CustomerAnswer>;
}

/** What one form's saving knows between presses: who was in the book before, and whether an answer was lost. */
export interface SaveMemo {
  key: string;
  before: Set<string>;
  lost: boolean;
}

const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/gu, '');
/** The book is searched by phone when one is typed, else by name. */
const searchOf = (body: NewCustomerBody) => body.phone.trim() || body.name.trim();
const sameCustomer = (c: Customer, body: NewCustomerBody) =>
  c.name.trim().toLowerCase() === body.name.trim().toLowerCase() && digits(c.phone) === digits(body.phone);
const customerText = (c: Customer) => (c.phone ? `${c.name} · ${c.phone}` : c.name);

/**
 * A save whose answer was lost, after which the book holds customers like the
 * typed one that were not there before the first press: this press's, or the
 * same customer saved at another station meanwhile. Listed, never taken as
 * this press's: the cashier picks one, or saves again.
 */
export class SavedSince extends MayHaveRecorded {
  constructor(readonly found: Customer[]) {
    super(sinceText(`${found.map(customerText).join(', ')} ${found.length === 1 ? 'was' : 'were'} saved to the customer book`));
    this.name = 'SavedSince';
  }
}

/** The customers like the typed one that were not in the book before the first press. */
const savedSince = async (body: NewCustomerBody, before: Set<string>, calls: SaveCalls) =>
  (await calls.find(searchOf(body))).filter((c) => !before.has(c.id) && sameCustomer(c, body));

/**
 * Saves the customer. The book is read before the first press of a form
 * (unread, nothing is sent: `NotSent`), so that after a lost answer the customers like the typed one that came since
 * can be listed (`SavedSince`); the next press reads again before saving. Once
 * they are listed, a press again saves a customer of its own.
 */
export async function saveCustomerOnce(body: NewCustomerBody, memo: { current: SaveMemo | null }, calls: SaveCalls): Promise<CustomerAnswer> {
  const key = JSON.stringify(body);
  if (memo.current?.key !== key) {
    // Unread at the press, a lost answer could not be told from the same customer saved elsewhere: nothing is sent.
    const before = await calls.find(searchOf(body)).then(
      (list) => new Set(list.map((c) => c.id)),
      (failure: unknown) => {
        throw new NotSent(errorText(failure));
      },
    );
    memo.current = { key, before, lost: false };
  }
  const m = memo.current;
  const tell = (found: Customer[], before: Set<string>) => {
    m.before = new Set([...before, ...found.map((c) => c.id)]);
    m.lost = false;
    return new SavedSince(found);
  };
  if (m.lost) {
    const found = await savedSince(body, m.before, calls);
    if (found.length > 0) throw tell(found, m.before);
  }
  try {
    return await calls.save(body);
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    m.lost = true;
    const found = await savedSince(body, m.before, calls).catch(() => null);
    if (found === null) throw new OutcomeNotKnown(failure as ApiError, { maybe: 'the main PC may have saved this customer', check: 'Search for them before saving again.' });
    if (found.length > 0) throw tell(found, m.before);
    throw failure;
  }
}
