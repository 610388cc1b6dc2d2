import { beforeEach, describe, expect, it } from 'vitest';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { dropOwed, loadOwed, putOwed, resetOwedForTests, staleOnDisk } from './record';
import type { OwedEntry, PaymentEntry, QrEntry } from './entries';
import { holdText, moneyHold, type RecordState } from './holds';

const by = { id: 'u1', name: 'Priya Nair' };
const payment = (state: PaymentEntry['state'], billId = 'b1'): PaymentEntry => ({
  id: `pay:${billId}`,
  kind: 'payment',
  requestId: 'r',
  billId,
  invoiceNumber: 'ST/2026-27/00041',
  place: 'T7',
  lines: [],
  text: '₹1,000.00 Cash',
  before: [],
  by,
  at: '',
  state,
  why: null,
  tries: 0,
});
const qr: QrEntry = { id: 'qr:u', kind: 'qr', upiId: 'u', billId: 'b1', invoiceNumber: 'ST/2026-27/00041', place: 'T7', amountMinor: 225800, by, at: '', claimed: false, state: 'live' };
const read = (entries: OwedEntry[], staleOnDisk: OwedEntry[] = [], trouble: string | null = null): RecordState => ({ readable: true, unreadable: null, entries, staleOnDisk, trouble });
const SAVE = "Could not save the station's record of money still owed: Operation not permitted (os error 1).";

describe('whether the station takes money on bill b1, by what its record holds', () => {
  it.each<[string, RecordState, ReturnType<typeof moneyHold>]>([
    ['nothing owed', read([]), null],
    ['a QR and payments of other bills or refused ones', read([qr, payment('unknown', 'b2'), payment('refused')]), null],
    ['not read yet', { ...read([]), readable: false }, { kind: 'reading' }],
    ['cannot be read, whatever the page still holds', { ...read([]), readable: false, unreadable: 'Not JSON.' }, { kind: 'unreadable', why: 'Not JSON.' }],
    ['a payment of the bill on its way', read([payment('sending')]), { kind: 'payment', entry: payment('sending') }],
    ['a payment of the bill not known', read([payment('unknown')]), { kind: 'payment', entry: payment('unknown') }],
    ['refused here, still on the disk as sent', read([payment('refused')], [payment('sending')], SAVE), { kind: 'unnoted', entry: payment('sending'), why: SAVE }],
    ['recorded here, still on the disk as not known', read([], [payment('unknown')], SAVE), { kind: 'unnoted', entry: payment('unknown'), why: SAVE }],
    ['refused here and on the disk', read([payment('refused')]), null],
  ])('%s', (_name, state, hold) => {
    expect(moneyHold(state, 'b1')).toEqual(hold);
  });

  it.each<[string, Parameters<typeof holdText>[0], string]>([
    ['not read yet', { kind: 'reading' }, "Reading this station's record of money owed: no money is taken until it is read."],
    [
      'cannot be read',
      { kind: 'unreadable', why: 'The record could not be read: Is a directory (os error 21)' },
      'No money is taken at this station while it cannot read its record of money owed. The record could not be read: Is a directory (os error 21).',
    ],
    ['a payment not known', { kind: 'payment', entry: payment('unknown') }, 'No other payment is taken on this bill here until it is known whether that payment was recorded.'],
    [
      'an outcome not noted',
      { kind: 'unnoted', entry: payment('sending'), why: SAVE },
      `This station could not note yet what became of ₹1,000.00 Cash: ${SAVE} No other payment is taken on this bill here until it has.`,
    ],
    ['an outcome not noted yet, no failure known', { kind: 'unnoted', entry: payment('sending'), why: null }, 'This station could not note yet what became of ₹1,000.00 Cash. No other payment is taken on this bill here until it has.'],
  ])('says why: %s', (_name, hold, text) => {
    expect(holdText(hold)).toBe(text);
  });
});

describe('what the disk still holds of this page’s changes', () => {
  let owed: FakeOwed;
  beforeEach(async () => {
    resetOwedForTests();
    owed = fakeOwed();
    fakeFetch(() => ({ status: 404 }), { owed });
    await loadOwed();
  });

  it('a change that could not be written leaves the disk’s entry, until it is written', async () => {
    await putOwed(payment('sending'));
    owed.failWrites = true;
    await expect(dropOwed('pay:b1')).rejects.toBeTruthy();
    expect(staleOnDisk()).toEqual([payment('sending')]);
    owed.failWrites = false;
    await dropOwed('pay:b1');
    expect(staleOnDisk()).toEqual([]);
  });

  it('an entry another page of this station keeps is not this page’s to wait for', async () => {
    owed.entries.push(payment('sending', 'b2'));
    await putOwed(qr);
    expect(staleOnDisk()).toEqual([]);
  });
});
