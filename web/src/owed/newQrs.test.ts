import { beforeEach, describe, expect, it, vi } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { REQUEST_LIMIT_MS } from '../api/constants';
import type { UpiRequest } from '../api/contract/upi';
import { loadUpiRequest, newUpiRequest } from '../checkout/upiApi';
import { newQrEntryId, type NewQrEntry } from './entries';
import { askForQr, judgeAsk, QrMadeElsewhere, QrNotAsked, QrNotKnown, QrNotMade, settleAsks, type QrAsk, type QrReadBack } from './newQrs';
import { holdText, moneyHold } from './holds';
import { loadOwed, owedEntries, resetOwedForTests } from './record';

const priya = { id: 'u-cashier', name: 'Priya Nair' };
const AT = '2026-12-14T12:00:00.000Z';
const entry = (fields: Partial<NewQrEntry> = {}): NewQrEntry => ({
  id: newQrEntryId('a1'),
  kind: 'newQr',
  billId: 'b1',
  invoiceNumber: 'ST/2026-27/00041',
  place: 'T7',
  amountMinor: 50000,
  whole: false,
  before: { id: 'upi-1', createdAt: '2026-12-14T11:50:00.000Z' },
  by: priya,
  at: AT,
  state: 'unknown',
  why: 'Cannot reach the main PC.',
  ...fields,
});
const qr = (fields: Partial<UpiRequest>) => upiRequest({ id: 'upi-2', amountMinor: 50000, createdByName: 'Priya Nair', createdAt: '2026-12-14T12:00:01.000Z', ...fields });
const soon = Date.parse(AT) + 2000;

describe('what the bill’s latest QR says of an ask whose answer was lost', () => {
  it.each<[string, NewQrEntry, UpiRequest | null, number, QrReadBack['kind'] | null]>([
    ['the bill has no QR: none made', entry({ before: null }), null, soon, 'none'],
    ['the latest is the one before the ask: none made', entry(), qr({ id: 'upi-1' }), soon, 'none'],
    ['found kept after a restart, nothing new: it may still be on its way', entry({ state: 'making' }), qr({ id: 'upi-1' }), soon, null],
    ['… until no request can still be on its way', entry({ state: 'making' }), qr({ id: 'upi-1' }), Date.parse(AT) + REQUEST_LIMIT_MS, 'none'],
    ['new, by the presser, for the amount typed: this ask’s', entry(), qr({}), soon, 'ours'],
    ['found kept after a restart, new and the presser’s: this ask’s at once', entry({ state: 'making' }), qr({}), soon, 'ours'],
    ['the bill had none before, new and the presser’s: this ask’s', entry({ before: null }), qr({}), soon, 'ours'],
    ['new, by someone else, for the same amount: not this ask’s', entry(), qr({ createdByName: 'Anita Rao' }), soon, 'other'],
    ['new, by the presser, for another amount than typed: not this ask’s', entry(), qr({ amountMinor: 40000 }), soon, 'other'],
    ['new, for the whole due the main PC worked out otherwise: cannot be told', entry({ whole: true, amountMinor: 225800 }), qr({ amountMinor: 215800 }), soon, 'unsure'],
    ['new, for the whole due as known here: this ask’s', entry({ whole: true, amountMinor: 225800 }), qr({ amountMinor: 225800 }), soon, 'ours'],
    ['made before the QR that stood at the ask: not this ask’s', entry(), qr({ createdAt: '2026-12-14T11:40:00.000Z' }), soon, 'other'],
  ])('%s', (_name, asked, latest, now, kind) => {
    expect(judgeAsk(asked, latest, now)?.kind ?? null).toBe(kind);
  });
});

describe('the hold while a QR asked for may have been made', () => {
  const state = (entries: NewQrEntry[], asking: string[] = []) => ({ readable: true, unreadable: null, entries, staleOnDisk: [], trouble: null, asking });

  it.each<[string, ReturnType<typeof state>, string | null]>([
    ['none asked', state([]), null],
    ['asked on another bill', state([entry({ billId: 'b2' })]), null],
    [
      'on its way',
      state([entry({ state: 'making' })], [newQrEntryId('a1')]),
      'A UPI QR of ₹500.00 is being made for this bill: no other payment is taken on it here until the main PC answers.',
    ],
    [
      'without an answer',
      state([entry()]),
      'No answer came back when Priya Nair asked for a UPI QR of ₹500.00: it may have been made. This station is checking with the main PC; until it knows, it takes no other payment on this bill and makes no other QR for it.',
    ],
    [
      'its answer lost, read back now',
      state([entry()], [newQrEntryId('a1')]),
      'No answer came back when Priya Nair asked for a UPI QR of ₹500.00: it may have been made. This station is checking with the main PC; until it knows, it takes no other payment on this bill and makes no other QR for it.',
    ],
    [
      'found kept after a restart',
      state([entry({ state: 'making' })]),
      'No answer came back when Priya Nair asked for a UPI QR of ₹500.00: it may have been made. This station is checking with the main PC; until it knows, it takes no other payment on this bill and makes no other QR for it.',
    ],
  ])('%s', (_name, record, text) => {
    const hold = moneyHold(record, 'b1');
    expect(hold && holdText(hold)).toBe(text);
  });
});

/** The main PC's bill b1 with its QRs: how the ask and the reads go. */
function mainPc(owed: FakeOwed, ask: 'answers' | 'loseAnswer' | 'drop' | 'refuses', opts: { readsAfterAsk?: 'answer' | 'network'; otherMakes?: boolean } = {}) {
  const qrs: UpiRequest[] = [upiRequest({ id: 'upi-1', amountMinor: 42000, createdAt: '2026-12-14T11:50:00.000Z' })];
  let asked = false;
  /** What the station's record on disk held when the ask reached the main PC. */
  const keptAtAsk: unknown[][] = [];
  const pc = fakeFetch(
    (call) => {
      if (call.path !== '/api/v1/bills/b1/upi') return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
      if (call.method === 'GET') return asked && opts.readsAfterAsk === 'network' ? 'network' : { body: qrs.at(-1) };
      asked = true;
      keptAtAsk.push(structuredClone(owed.entries));
      if (ask === 'refuses') return { status: 409, body: { error: { code: 'UPI_OFF', message: 'The UPI QR is switched off on the main PC.' } } };
      if (ask !== 'drop') qrs.push(qr({ id: `upi-${qrs.length + 1}`, amountMinor: (call.body.amountMinor as number | undefined) ?? 225800 }));
      if (opts.otherMakes) qrs.push(qr({ id: `upi-${qrs.length + 1}`, createdByName: 'Anita Rao' }));
      return ask === 'answers' ? { body: qrs.at(-1) } : 'network';
    },
    { owed },
  );
  return { ...pc, qrs, keptAtAsk, reads: () => pc.calls.filter((c) => c.method === 'GET').length, asks: () => pc.calls.filter((c) => c.method === 'POST').length };
}

const press: QrAsk = { billId: 'b1', invoiceNumber: 'ST/2026-27/00041', place: 'T7', body: { amountMinor: 50000 }, amountMinor: 50000, by: priya };
const CALLS = { load: loadUpiRequest, make: newUpiRequest };
const ask = () => askForQr(press, CALLS, 0);
const kept = () => owedEntries().map((e) => (e.kind === 'qr' ? `${e.id} ${e.state}${e.made ? ' made' : ''}` : `${e.kind} ${'state' in e ? e.state : ''}`));

describe('a new QR asked for here', () => {
  let owed: FakeOwed;
  beforeEach(async () => {
    resetOwedForTests();
    owed = fakeOwed();
    fakeFetch(() => ({ status: 404 }), { owed });
    await loadOwed();
  });

  it('is kept before it goes out, and as made here once it comes', async () => {
    const pc = mainPc(owed, 'answers');
    await expect(ask()).resolves.toMatchObject({ id: 'upi-2', amountMinor: 50000 });
    expect(pc.keptAtAsk).toMatchObject([[{ kind: 'newQr', state: 'making', billId: 'b1', amountMinor: 50000, whole: false, before: { id: 'upi-1' }, by: priya }]]);
    expect(kept()).toEqual(['qr:upi-2 live made']);
    expect(owed.entries).toMatchObject([{ id: 'qr:upi-2', made: true }]);
  });

  it('a record that cannot keep it sends nothing, and says why', async () => {
    const pc = mainPc(owed, 'answers');
    owed.failWrites = true;
    const failure = await ask().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(QrNotAsked);
    expect((failure as Error).message).toBe("No QR was made: this station could not keep a record of it. Could not save the station's record of money still owed: No space left on device.");
    expect(pc.asks()).toBe(0);
  });

  it.each([
    ['room for the ask and its QR: made and kept', 198, 1],
    ['room for the ask alone: nothing asked, and says why', 199, 0],
  ])('a record nearly full, %s', async (_name, filled, asked) => {
    owed.entries.push(...Array.from({ length: filled }, (_, i) => ({ id: `filler:${i}`, kind: 'filler' })));
    const pc = mainPc(owed, 'answers');
    const outcome = await ask().then(
      (made) => made.id,
      (failure: Error) => failure.message,
    );
    expect(pc.asks()).toBe(asked);
    await vi.waitFor(() => expect(owed.entries).toHaveLength(filled + asked));
    expect(outcome).toBe(asked ? 'upi-2' : "No QR was made: this station could not keep a record of it. The station's record has room for 1 more entry, and a new UPI QR needs 2.");
  });

  it('the bill’s QR that cannot be read first sends nothing', async () => {
    const pc = fakeFetch(() => 'network', { owed });
    const failure = (await ask().catch((e: unknown) => e)) as Error;
    expect(failure).toBeInstanceOf(QrNotAsked);
    expect(failure.message).toMatch(/^No QR was made: this station could not read the bill's QR from the main PC first\. Cannot reach/);
    expect(pc.writes()).toEqual([]);
    expect(owed.entries).toEqual([]);
  });

  it('refused by the main PC: the refusal is said and nothing stays kept', async () => {
    mainPc(owed, 'refuses');
    await expect(ask()).rejects.toThrow('The UPI QR is switched off on the main PC.');
    await Promise.resolve();
    expect(owed.entries).toEqual([]);
  });

  it.each<[string, 'loseAnswer' | 'drop', boolean, (failure: unknown) => void, string[]]>([
    ['made, its answer lost: read back and kept as made here', 'loseAnswer', false, (f) => expect(f).toMatchObject({ id: 'upi-2' }), ['qr:upi-2 live made']],
    [
      'not made (dropped): said as not made, nothing kept',
      'drop',
      false,
      (f) => {
        expect(f).toBeInstanceOf(QrNotMade);
        expect((f as Error).message).toMatch(/^No QR was made: Cannot reach/);
      },
      [],
    ],
    [
      'made, then another station’s QR replaced it: not taken as this one’s',
      'loseAnswer',
      true,
      (f) => {
        expect(f).toBeInstanceOf(QrMadeElsewhere);
        expect((f as Error).message).toBe("No answer came back, and the bill's latest UPI QR (₹500.00) was made by Anita Rao: any QR this press made was replaced by it.");
      },
      [],
    ],
  ])('%s', async (_name, cut, otherMakes, check, left) => {
    const pc = mainPc(owed, cut, { otherMakes });
    check(await ask().catch((e: unknown) => e));
    expect(pc.asks()).toBe(1);
    expect(kept()).toEqual(left);
    expect(owed.entries.map((e) => e.id)).toEqual(left.map((l) => l.split(' ')[0]));
  });

  it('its read-back lost too: kept as not known, holding the bill and a second press, until a read tells', async () => {
    const pc = mainPc(owed, 'loseAnswer', { readsAfterAsk: 'network' });
    const failure = await ask().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(QrNotKnown);
    expect(owed.entries).toMatchObject([{ kind: 'newQr', state: 'unknown', amountMinor: 50000, before: { id: 'upi-1' }, by: priya }]);
    expect(moneyHold({ readable: true, unreadable: null, entries: owedEntries(), staleOnDisk: [], trouble: null }, 'b1')?.kind).toBe('qr');
    // A second press sends nothing meanwhile.
    await expect(ask()).rejects.toBeInstanceOf(QrNotKnown);
    expect(pc.asks()).toBe(1);
    // Still unreadable: the watch leaves it.
    await settleAsks();
    expect(kept()).toEqual(['newQr unknown']);

    const readable = mainPc(owed, 'answers');
    readable.qrs.push(pc.qrs[1]);
    await settleAsks();
    expect(kept()).toEqual(['qr:upi-2 live made']);
    expect(owed.entries.map((e) => e.id)).toEqual(['qr:upi-2']);
  });
});
