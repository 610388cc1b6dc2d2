/**
 * Where a bill or a kitchen ticket comes out: on this PC's own printer when
 * the station's choice says so (the main PC formats the text, the relay
 * prints it), else on the printer chosen at the main PC. The choice is read
 * anew for every print, so a choice saved in Settings holds for the next one.
 */
import { ApiError, apiObject, apiRequest, errorText, pathPart } from '../api/client';
import { kestaPaper, kestaPrint, kestaSettings, type KestaSettingsView } from '../api/kesta';
import type { PrintBillRequest, TicketText } from '../api/contract/bills';
import { answerMayBeLost } from '../api/lostAnswer';
import { confirmQuestion } from '../ui/confirm';
import { dropOwed, loadOwed, owedEntries, owedEntry, putOwed } from '../owed/record';
import { printEntryId, type PrintEntry, type PrintKind } from '../owed/prints';
import { signedIn } from '../owed/signedIn';

export const OLDER_MAIN_PC_MESSAGE =
  "The main PC needs the latest Tavolen before this PC can print on its own printer. Ask the owner to update the main PC. Until then open Settings and choose the main PC's printer.";

export const BILL_DOCUMENT = 'Tavolen bill';
export const KOT_DOCUMENT = 'Tavolen KOT';
export const DEFAULT_COLUMNS = 32;

/** Extra members the caller sends as they stand: the checkout's open UPI request, or a reprint. */
export type PrintOptions = Omit<PrintBillRequest, 'columns'>;

/**
 * Where a print went: this PC's printer, the main PC's printer, or the main
 * PC's printer because this PC's choice could not be read (the cashier must
 * not believe it came out beside them).
 */
export type PrintPlace = 'here' | 'main' | 'main-unread';

const billPath = (id: string) => `/api/v1/bills/${pathPart(id)}`;

/**
 * The last choice read from the relay in this page (by a print or by the
 * Settings dialog). When a later read fails and this PC was known to print
 * its own bills, nothing is sent elsewhere behind the cashier's back.
 */
let lastKnownLocal: boolean | null = null;

export function rememberChoice(view: KestaSettingsView | null): void {
  if (view) lastKnownLocal = isLocal(view);
}

/** For tests: forget what earlier reads saw. */
export function forgetChoice(): void {
  lastKnownLocal = null;
}

function isLocal(view: KestaSettingsView): boolean {
  const choice = view.billPrinter;
  return view.printingAvailable === true && choice?.mode === 'local' && typeof choice.printerName === 'string' && choice.printerName !== '';
}

type Choice = { local: KestaSettingsView['billPrinter'] } | { local: null; unread: boolean };

async function readChoice(subject: string): Promise<Choice> {
  let view: KestaSettingsView;
  try {
    view = await kestaSettings();
  } catch (failure) {
    if (lastKnownLocal) {
      throw new Error(`${subject} was not printed: this PC's printer setting could not be read (${errorText(failure)}). Try again.`, { cause: failure });
    }
    return { local: null, unread: true };
  }
  rememberChoice(view);
  return isLocal(view) ? { local: view.billPrinter } : { local: null, unread: false };
}

async function paperColumns(printer: string): Promise<number> {
  try {
    const paper = await kestaPaper(printer);
    return typeof paper.columns === 'number' && Number.isInteger(paper.columns) && paper.columns > 0 ? paper.columns : DEFAULT_COLUMNS;
  } catch {
    return DEFAULT_COLUMNS;
  }
}

/** Ticket text from the main PC; a 404 of its own kind means it does not know the endpoint yet. */
async function ticketText(path: string, body: object): Promise<string> {
  let answer: TicketText;
  try {
    answer = await apiObject<TicketText>('POST', path, body);
  } catch (failure) {
    if (failure instanceof ApiError && failure.status === 404 && failure.code !== 'NOT_FOUND') {
      throw new ApiError(404, failure.code, OLDER_MAIN_PC_MESSAGE);
    }
    throw failure;
  }
  if (typeof answer.text !== 'string') throw new ApiError(200, 'BAD_ANSWER', 'The main PC sent no ticket text. Try again.');
  return answer.text;
}

export type { PrintKind };
const SUBJECTS: Record<PrintKind, string> = { bill: 'the bill', kot: 'the KOT' };

/**
 * The print call went out but no answer came back: the ticket may have come
 * out. Said as such, never as a failure that invites printing again.
 */
export class MayHavePrinted extends Error {
  constructor(kind: PrintKind, where: string) {
    super(`No answer came back: ${SUBJECTS[kind]} may have printed on ${where}. Look at the printer before you print it again.`);
    this.name = 'MayHavePrinted';
  }
}

/**
 * Prints whose answer was lost, by kind and bill: the next press of the same
 * print asks first. Kept in the station's record too, so that the question
 * outlives a reload or a restart; this page's own memory holds it where the
 * record cannot.
 */
const unsurePrints = new Set<string>();

/** For tests: forget prints whose answer was lost. */
export function forgetUnsurePrints(): void {
  unsurePrints.clear();
}

// The record takes ids of these characters only: a bill id it cannot take stays with this page.
const keepable = (id: string) => /^[A-Za-z0-9.:_-]{1,100}$/.test(id);

async function markUnsure(kind: PrintKind, billId: string): Promise<void> {
  const id = printEntryId(kind, billId);
  unsurePrints.add(id);
  if (!keepable(id)) return;
  const entry: PrintEntry = { id, kind: 'print', print: kind, billId, by: signedIn() ?? { id: '', name: '' }, at: new Date().toISOString() };
  await putOwed(entry).catch(() => undefined);
  // The record's room is for money first: old doubts, and any beyond the newest few, are let go.
  const prints = owedEntries().filter((e): e is PrintEntry => e.kind === 'print' && e.id !== id);
  const dayAgo = Date.now() - 24 * 3600_000;
  prints.forEach((e, i) => {
    if (Date.parse(e.at) < dayAgo || prints.length - i >= KEPT_PRINTS) void dropOwed(e.id).catch(() => undefined);
  });
}

/** The most prints in doubt the station's record keeps. */
const KEPT_PRINTS = 20;

function clearUnsure(kind: PrintKind, billId: string): void {
  const id = printEntryId(kind, billId);
  unsurePrints.delete(id);
  if (owedEntry(id)) void dropOwed(id).catch(() => undefined);
}

/** The call that prints: a lost answer marks the print as perhaps made; an answer clears the mark. */
async function printCall<T>(kind: PrintKind, billId: string, where: string, call: () => Promise<T>): Promise<T> {
  try {
    const answer = await call();
    clearUnsure(kind, billId);
    return answer;
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    await markUnsure(kind, billId);
    throw new MayHavePrinted(kind, where);
  }
}

/** Whether a print of this bill may have come out unanswered, here or before a reload or a restart. */
async function isUnsure(kind: PrintKind, billId: string): Promise<boolean> {
  const id = printEntryId(kind, billId);
  if (unsurePrints.has(id)) return true;
  await loadOwed().catch(() => undefined);
  return owedEntry(id) !== null;
}

const MAIN_PRINTER = "the main PC's printer";
const OWN_PRINTER = "this PC's printer";

/**
 * Before a print: when the same print's answer was lost here it may have come
 * out, so the cashier looks at the printer and says whether to print again
 * ('again': a bill then prints as a reprint, marked duplicate); null when they
 * do not. 'first' when nothing is in doubt.
 */
export async function printPress(kind: PrintKind, billId: string): Promise<'first' | 'again' | null> {
  if (!(await isUnsure(kind, billId))) return 'first';
  const question =
    kind === 'bill'
      ? 'The bill may already have printed: no answer came back to the last print. Look at the printer. Print it again, marked as a duplicate?'
      : 'The KOT may already have printed: no answer came back to the last print. Look at the printer. Print it again?';
  return (await confirmQuestion(question)) ? 'again' : null;
}

/** Prints at the main PC; false when no bill printer is chosen there. */
async function atMainPc(kind: PrintKind, billId: string, path: string, body: object): Promise<boolean> {
  try {
    await printCall(kind, billId, MAIN_PRINTER, () => apiRequest('POST', path, body));
    return true;
  } catch (failure) {
    if (failure instanceof ApiError && failure.code === 'BILL_PRINTER_NOT_SET') return false;
    throw failure;
  }
}

async function billHere(billId: string, options: PrintOptions): Promise<PrintPlace> {
  const choice = await readChoice('The bill');
  if (!choice.local) return choice.unread ? 'main-unread' : 'main';
  const columns = choice.local.printerKind === 'thermal' ? await paperColumns(choice.local.printerName) : DEFAULT_COLUMNS;
  // A lost answer of the text printed nothing yet; only the print itself may have come out unanswered.
  const text = await ticketText(`${billPath(billId)}/print-text`, { ...options, columns });
  await printCall('bill', billId, OWN_PRINTER, () => kestaPrint({ text, document: BILL_DOCUMENT }));
  return 'here';
}

/** Prints the bill on this PC when its choice is local: true then, nothing when it is not. */
export async function printBillHere(billId: string, options: PrintOptions): Promise<true | undefined> {
  return (await billHere(billId, options)) === 'here' ? true : undefined;
}

/**
 * Prints one bill: this PC's printer first (a failure there is final: the
 * bill is never sent elsewhere instead), else the main PC's. False when the
 * main PC has no bill printer: the caller prints the receipt in the page.
 */
export async function printBill(billId: string, options: PrintOptions): Promise<PrintPlace | false> {
  const place = await billHere(billId, options);
  if (place === 'here') return place;
  return (await atMainPc('bill', billId, `${billPath(billId)}/print`, options)) ? place : false;
}

/** The kitchen ticket of a bill, on the same road; false when no printer is chosen at the main PC. */
export async function printKot(billId: string): Promise<PrintPlace | false> {
  const choice = await readChoice('The KOT');
  if (choice.local) {
    const text = await ticketText(`${billPath(billId)}/print-kot-text`, {});
    await printCall('kot', billId, OWN_PRINTER, () => kestaPrint({ text, document: KOT_DOCUMENT }));
    return 'here';
  }
  return (await atMainPc('kot', billId, `${billPath(billId)}/print-kot`, {})) ? (choice.unread ? 'main-unread' : 'main') : false;
}

/** The note a caller shows once something was sent to a printer. */
export function sentNote(subject: string, place: PrintPlace): string {
  return place === 'main-unread'
    ? `${subject} sent to the main PC's printer because this PC's printer setting could not be read.`
    : `${subject} sent to the printer.`;
}
