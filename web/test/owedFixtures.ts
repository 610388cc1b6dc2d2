// The relay's record of what the station still owes, as the unit tests' fake fetch answers it.
import type { CreationEntry } from '../src/owed/creations';
import type { PaymentEntry } from '../src/owed/entries';
import type { FakeCall } from './orderFixtures';

export interface FakeOwed {
  /** The entries as the relay's file holds them. */
  entries: { id: string }[];
  /** Set to make writes fail as a full disk would. */
  failWrites: boolean;
  /** Set to make every call fail as a file that cannot be read would. */
  unreadable: boolean;
  /** Answers a /kesta/owed call, or null for any other path. */
  reply: (call: FakeCall) => { status?: number; body?: unknown } | null;
}

export function fakeOwed(): FakeOwed {
  const owed: FakeOwed = {
    entries: [],
    failWrites: false,
    unreadable: false,
    reply(call) {
      if (!call.path.startsWith('/kesta/owed')) return null;
      if (owed.unreadable) {
        return { status: 500, body: { error: { code: 'KESTA_ERROR', message: "The station's record of money still owed could not be read: it is not valid JSON." } } };
      }
      const view = () => ({ body: { entries: owed.entries } });
      if (call.method === 'GET') return view();
      if (owed.failWrites) return { status: 500, body: { error: { code: 'KESTA_SAVE_FAILED', message: 'Could not save the station\'s record of money still owed: No space left on device.' } } };
      if (call.method === 'PUT') {
        const entry = call.body.entry as { id: string };
        const at = owed.entries.findIndex((e) => e.id === entry.id);
        if (at < 0) owed.entries.push(entry);
        else owed.entries[at] = entry;
        return view();
      }
      if (call.method === 'DELETE') {
        const id = new URLSearchParams(call.path.split('?')[1] ?? '').get('id');
        owed.entries = owed.entries.filter((e) => e.id !== id);
        return view();
      }
      return { status: 405, body: { error: { code: 'HTTP_ERROR', message: 'No.' } } };
    },
  };
  return owed;
}

/** A new order Priya pressed for a saved customer before a reload, kept in the station's record until it is settled. */
export const keptCreationFor = (customer: { id: string; name: string; phone: string }): CreationEntry => ({
  id: 'order:r1',
  kind: 'creation',
  requestId: 'r1',
  body: { orderType: 'takeaway', source: 'direct', customerId: customer.id, customerName: customer.name, customerPhone: customer.phone },
  by: { id: 'u1', name: 'Priya Nair' },
  at: '2026-12-17T10:00:00.000Z',
});

/** A payment the record keeps: Priya Nair's ₹1,000 cash on bill ST/2026-27/00041 (T4), not known after two sends, unless told otherwise. */
export const keptPayment = (requestId: string, fields: Partial<PaymentEntry> = {}): PaymentEntry => ({
  id: `pay:${requestId}`,
  kind: 'payment',
  requestId,
  billId: 'b1',
  invoiceNumber: 'ST/2026-27/00041',
  place: 'T4',
  lines: [{ methodId: 'pm-cash', amountMinor: 100000 }],
  text: '₹1,000.00 Cash',
  before: [],
  by: { id: 'u-cashier', name: 'Priya Nair' },
  at: '',
  state: 'unknown',
  why: null,
  tries: 2,
  ...fields,
});
