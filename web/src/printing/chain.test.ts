// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeServer, type Routes } from '../../test/fakeServer';
import { resetOwedForTests } from '../owed/record';
import { forgetChoice, forgetUnsurePrints, MayHavePrinted, OLDER_MAIN_PC_MESSAGE, printBill, printBillHere, printKot, printPress, sentNote } from './chain';

const settings = (mode: string, printerKind = 'thermal', printingAvailable = true, printerName = 'Counter') => ({
  body: { billPrinter: { mode, printerName: mode === 'local' ? printerName : '', printerKind }, printingAvailable },
});
const TEXT = { body: { text: '\x1dF:Saffron Table\nDosa\n' } };

function station(extra: Routes) {
  return fakeServer({
    'POST /api/v1/bills/b-1/print-text': () => TEXT,
    'POST /api/v1/bills/b-1/print-kot-text': () => TEXT,
    'POST /kesta/print': () => ({ body: { printed: true } }),
    'POST /api/v1/bills/b-1/print': () => ({ status: 204 }),
    'POST /api/v1/bills/b-1/print-kot': () => ({ status: 204 }),
    ...extra,
  });
}

const bodyOf = (server: ReturnType<typeof station>, path: string) => server.calls.find((c) => `${c.method} ${c.path}` === path)?.body;

beforeEach(() => forgetChoice());
afterEach(() => forgetChoice());

describe('printBill on this PC', () => {
  it.each([
    ['escpos: no probe', settings('local', 'escpos'), undefined, 32],
    ['normal: no probe', settings('local', 'normal'), undefined, 32],
    ['thermal: the probed columns', settings('local', 'thermal'), { body: { columns: 42, found: true, paperMm: 80 } }, 42],
    ['thermal: paper not found still gives its columns', settings('local', 'thermal'), { body: { columns: 32, found: false } }, 32],
    ['thermal: an answer without columns', settings('local', 'thermal'), { body: { found: false } }, 32],
    ['thermal: a failing probe', settings('local', 'thermal'), envelope(502, 'PRINT_FAILED', 'helper died'), 32],
  ])('%s', async (_name, choice, paper, columns) => {
    const server = station({ 'GET /kesta/settings': () => choice, ...(paper ? { 'GET /kesta/paper?printer=Counter': () => paper } : {}) });
    expect(await printBill('b-1', { upiRequestId: 'upi-7', reprint: false })).toBe('here');
    expect(server.paths().some((p) => p.startsWith('GET /kesta/paper'))).toBe(paper !== undefined);
    expect(bodyOf(server, 'POST /api/v1/bills/b-1/print-text')).toEqual({ upiRequestId: 'upi-7', reprint: false, columns });
    expect(bodyOf(server, 'POST /kesta/print')).toEqual({ text: TEXT.body.text, document: 'Tavolen bill' });
    expect(server.paths()).not.toContain('POST /api/v1/bills/b-1/print');
  });

  it('encodes the printer name of the paper probe', async () => {
    const server = station({ 'GET /kesta/settings': () => settings('local', 'thermal', true, 'Bar & Grill #2') });
    await printBill('b-1', { reprint: true });
    expect(server.paths()).toContain('GET /kesta/paper?printer=Bar%20%26%20Grill%20%232');
  });

  it.each([
    ['the relay cannot print', { 'POST /kesta/print': () => envelope(502, 'PRINT_FAILED', 'The printer "Counter" refused the job.') }, 'The printer "Counter" refused the job.'],
    ['the main PC lacks the endpoint', { 'POST /api/v1/bills/b-1/print-text': () => envelope(404, 'UNKNOWN_ENDPOINT', 'No such route') }, OLDER_MAIN_PC_MESSAGE],
    ['the bill does not exist', { 'POST /api/v1/bills/b-1/print-text': () => envelope(404, 'NOT_FOUND', 'This bill does not exist.') }, 'This bill does not exist.'],
  ])('a failure when %s is final: the main PC is never asked instead', async (_name, routes, message) => {
    const server = station({ 'GET /kesta/settings': () => settings('local', 'escpos'), ...routes });
    await expect(printBill('b-1', { reprint: false })).rejects.toThrow(message);
    expect(server.paths()).not.toContain('POST /api/v1/bills/b-1/print');
  });

  it('printBillHere answers nothing when the choice is not local', async () => {
    const server = station({ 'GET /kesta/settings': () => settings('main') });
    expect(await printBillHere('b-1', { reprint: false })).toBeUndefined();
    expect(server.paths()).toEqual(['GET /kesta/settings']);
  });
});

describe('printBill at the main PC', () => {
  it.each([
    ['mode main', settings('main')],
    ['local without the print helper', settings('local', 'thermal', false)],
    ['local with no printer name', settings('local', 'thermal', true, '')],
  ])('%s goes to the main PC with the options as they stand', async (_name, choice) => {
    const server = station({ 'GET /kesta/settings': () => choice });
    expect(await printBill('b-1', { upiRequestId: 'upi-7', reprint: false })).toBe('main');
    expect(bodyOf(server, 'POST /api/v1/bills/b-1/print')).toEqual({ upiRequestId: 'upi-7', reprint: false });
    expect(server.paths()).not.toContain('POST /kesta/print');
  });

  it('answers false when the main PC has no bill printer, and raises other failures', async () => {
    station({
      'GET /kesta/settings': () => settings('main'),
      'POST /api/v1/bills/b-1/print': () => envelope(409, 'BILL_PRINTER_NOT_SET', 'No bill printer is chosen yet.'),
      'POST /api/v1/bills/b-1/print-kot': () => envelope(403, 'FORBIDDEN', 'Not allowed.'),
    });
    expect(await printBill('b-1', { reprint: true })).toBe(false);
    await expect(printKot('b-1')).rejects.toThrow('Not allowed.');
  });
});

describe('a settings read that fails', () => {
  it('sends to the main PC and says so when this PC was never seen printing its own bills', async () => {
    const server = station({ 'GET /kesta/settings': () => ({ status: 0 }) });
    const place = await printBill('b-1', { reprint: false });
    expect(place).toBe('main-unread');
    expect(server.paths()).toContain('POST /api/v1/bills/b-1/print');
    expect(sentNote('Bill', place as 'main-unread')).toBe("Bill sent to the main PC's printer because this PC's printer setting could not be read.");
  });

  it('stops with the error when the last known choice was this PC’s printer', async () => {
    let fail = false;
    const server = station({ 'GET /kesta/settings': () => (fail ? { status: 0 } : settings('local', 'escpos')) });
    await printBill('b-1', { reprint: false });
    fail = true;
    await expect(printBill('b-1', { reprint: false })).rejects.toThrow(/^The bill was not printed: this PC's printer setting could not be read \(Cannot reach the local server/);
    await expect(printKot('b-1')).rejects.toThrow(/^The KOT was not printed/);
    expect(server.paths().filter((p) => p.includes('print'))).toEqual(['POST /api/v1/bills/b-1/print-text', 'POST /kesta/print']);
  });
});

describe('printKot', () => {
  it('on this PC: the main PC sizes the ticket itself and the relay prints it as a KOT', async () => {
    const server = station({ 'GET /kesta/settings': () => settings('local', 'thermal') });
    expect(await printKot('b-1')).toBe('here');
    expect(server.paths().some((p) => p.startsWith('GET /kesta/paper'))).toBe(false);
    expect(bodyOf(server, 'POST /api/v1/bills/b-1/print-kot-text')).toEqual({});
    expect(bodyOf(server, 'POST /kesta/print')).toEqual({ text: TEXT.body.text, document: 'Tavolen KOT' });
  });

  it('an older main PC gets the update message; no print is asked of it', async () => {
    const server = station({
      'GET /kesta/settings': () => settings('local', 'escpos'),
      'POST /api/v1/bills/b-1/print-kot-text': () => envelope(404, 'UNKNOWN_ENDPOINT', 'No such route'),
    });
    await expect(printKot('b-1')).rejects.toThrow(OLDER_MAIN_PC_MESSAGE);
    expect(server.paths()).not.toContain('POST /api/v1/bills/b-1/print-kot');
  });

  it('at the main PC: false without a bill printer there', async () => {
    const server = station({
      'GET /kesta/settings': () => settings('main'),
      'POST /api/v1/bills/b-1/print-kot': () => envelope(409, 'BILL_PRINTER_NOT_SET', 'No bill printer is chosen yet.'),
    });
    expect(await printKot('b-1')).toBe(false);
    expect(bodyOf(server, 'POST /api/v1/bills/b-1/print-kot')).toEqual({});
  });
});

describe('a print whose answer was lost', () => {
  afterEach(() => {
    forgetUnsurePrints();
    resetOwedForTests();
    vi.restoreAllMocks();
  });
  const lost = () => envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');

  it.each([
    ['a bill at the main PC', settings('main'), { 'POST /api/v1/bills/b-1/print': lost }, () => printBill('b-1', { reprint: false }), 'bill', "the bill may have printed on the main PC's printer"],
    ['a KOT at the main PC', settings('main'), { 'POST /api/v1/bills/b-1/print-kot': lost }, () => printKot('b-1'), 'kot', "the KOT may have printed on the main PC's printer"],
    ['a bill on this PC', settings('local', 'escpos'), { 'POST /kesta/print': () => ({ status: 0 }) }, () => printBill('b-1', { reprint: false }), 'bill', "the bill may have printed on this PC's printer"],
  ] as const)('%s: may have printed; the next press of that print asks first, and an answer ends the doubt', async (_name, choice, routes, print, kind, said) => {
    station({ 'GET /kesta/settings': () => choice, ...routes });
    const failure = await print().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(MayHavePrinted);
    expect((failure as Error).message).toBe(`No answer came back: ${said}. Look at the printer before you print it again.`);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    expect(await printPress(kind, 'b-2')).toBe('first');
    expect(await printPress(kind === 'bill' ? 'kot' : 'bill', 'b-1')).toBe('first');
    expect(await printPress(kind, 'b-1')).toBeNull();
    expect(await printPress(kind, 'b-1')).toBe('again');
    expect(confirm).toHaveBeenCalledTimes(2);
    station({ 'GET /kesta/settings': () => choice });
    await print();
    expect(await printPress(kind, 'b-1')).toBe('first');
  });

  it.each(['bill', 'kot'] as const)('%s: the doubt is kept in the station\'s record, so after a reload the next press still asks; an answered print ends it there too', async (kind) => {
    let answered = false;
    const path = `POST /api/v1/bills/b-1/${kind === 'bill' ? 'print' : 'print-kot'}`;
    station({ 'GET /kesta/settings': () => settings('main'), [path]: () => (answered ? { status: 204 } : lost()) });
    const print = () => (kind === 'bill' ? printBill('b-1', { reprint: false }) : printKot('b-1'));
    const file = async () =>
      ((await (await fetch('http://127.0.0.1:7421/kesta/owed')).json()) as { entries: { id: string; kind: string; print: string; billId: string }[] }).entries.map((e) => [e.id, e.kind, e.print, e.billId]);
    await expect(print()).rejects.toBeInstanceOf(MayHavePrinted);
    expect(await file()).toEqual([[`print:${kind}:b-1`, 'print', kind, 'b-1']]);

    // A reload: this page's memory and its copy of the record are gone; the relay's file stays.
    forgetUnsurePrints();
    resetOwedForTests();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    expect(await printPress(kind === 'bill' ? 'kot' : 'bill', 'b-1')).toBe('first');
    expect(await printPress(kind, 'b-2')).toBe('first');
    expect(await printPress(kind, 'b-1')).toBe('again');
    expect(confirm).toHaveBeenCalledTimes(1);

    answered = true;
    await print();
    await vi.waitFor(async () => expect(await file()).toEqual([]));
    forgetUnsurePrints();
    resetOwedForTests();
    expect(await printPress(kind, 'b-1')).toBe('first');
  });

  it('the record keeps the newest 20 prints in doubt: its room is for money first', async () => {
    const routes: Record<string, () => ReturnType<typeof lost>> = {};
    for (let i = 1; i <= 21; i++) routes[`POST /api/v1/bills/b-${i}/print-kot`] = lost;
    station({ 'GET /kesta/settings': () => settings('main'), ...routes });
    for (let i = 1; i <= 21; i++) await expect(printKot(`b-${i}`)).rejects.toBeInstanceOf(MayHavePrinted);
    const ids = async () => ((await (await fetch('http://127.0.0.1:7421/kesta/owed')).json()) as { entries: { id: string }[] }).entries.map((e) => e.id);
    await vi.waitFor(async () => expect(await ids()).toHaveLength(20));
    expect(await ids()).not.toContain('print:kot:b-1');
    expect(await ids()).toContain('print:kot:b-21');
  });

  it('a lost answer of the ticket text printed nothing: a plain failure, and no question after it', async () => {
    station({ 'GET /kesta/settings': () => settings('local', 'escpos'), 'POST /api/v1/bills/b-1/print-text': lost });
    const failure = await printBill('b-1', { reprint: false }).catch((e: unknown) => e);
    expect(failure).not.toBeInstanceOf(MayHavePrinted);
    expect(await printPress('bill', 'b-1')).toBe('first');
  });
});
