/**
 * What this station still owes in money, one entry each, kept on this PC by
 * the relay: a payment whose outcome is not known, a UPI QR it made, showed
 * or printed that may still be paid, and money to give back. Each entry
 * remembers who pressed.
 */
import type { PaymentLine } from '../api/contract/bills';
import type { StaffUser } from '../api/session';
import { formatMoney } from '../ui/money';
import { isCreationEntry, type CreationEntry } from './creations';
import { isPrintEntry, type PrintEntry } from './prints';

export interface Who {
  id: string;
  name: string;
}

export const whoOf = (user: Pick<StaffUser, 'id' | 'fullName' | 'username'>): Who => ({ id: user.id, name: user.fullName || user.username });

/** The bill an entry is about, as the cashier knows it. */
export interface BillRef {
  billId: string;
  invoiceNumber: string;
  /** The table or "Takeaway"; empty when not known. */
  place: string;
}

export interface PaymentEntry extends BillRef {
  id: string;
  kind: 'payment';
  requestId: string;
  lines: PaymentLine[];
  /** "₹100.00 Cash" */
  text: string;
  /** The bill's payments at the press: a refusal names only those that came in since. */
  before: string[];
  by: Who;
  at: string;
  /**
   * `sending`: kept before it went out; `unknown`: no answer told whether it
   * was recorded; `refused`: the main PC said it was not, and its owner has
   * not seen that yet.
   */
  state: 'sending' | 'unknown' | 'refused';
  /** Why the outcome is not known, or the main PC's reason for refusing it. */
  why: string | null;
  /** Sends that brought no answer the outcome could be read from. */
  tries: number;
  /** The refusal's code (NO_OPEN_SHIFT brings the shift form back). */
  code?: string | null;
  /** Refused on a bill that takes no more payments (paid, void or refunded): only giving the money back is left. */
  billClosed?: boolean;
}

export interface QrEntry extends BillRef {
  id: string;
  kind: 'qr';
  upiId: string;
  amountMinor: number;
  by: Who;
  at: string;
  /** The customer said they paid it, as last seen here. */
  claimed: boolean;
  /** Made here (shown or printed here when false): a claim on it that is cancelled is asked about by the station that made it. */
  made?: boolean;
  /** `live`: watched until it is paid or closed; `claimCancelled`: replaced while claimed, the cashier says whether the money came. */
  state: 'live' | 'claimCancelled';
}

export interface ReturnEntry extends BillRef {
  id: string;
  kind: 'return';
  amountMinor: number;
  /** `cameIn`: a QR closed as received that the bill does not hold; `overAsk`: a QR verified for more than was due. */
  reason: 'cameIn' | 'overAsk';
  /** For `overAsk`: what the QR asked and what was due. */
  askedMinor?: number;
  dueMinor?: number;
  by: Who;
  at: string;
}

/**
 * A kept payment whose hold an owner or a manager ended, having seen the
 * bill's payments: never sent again; kept until its presser has seen it,
 * with the bill as the main PC holds it then. It takes the payment's id, so
 * the end replaces the payment in one write.
 */
export interface EndedEntry extends BillRef {
  id: string;
  kind: 'ended';
  requestId: string;
  /** "₹1,000.00 Cash" */
  text: string;
  /** Who pressed the payment. */
  by: Who;
  at: string;
  endedBy: Who;
  endedAt: string;
  /** The bill's payments at the press (absent in entries kept before it was noted): none of them is this one. */
  before?: string[];
}

/**
 * A UPI QR asked for here, kept before the ask goes out and until it is known
 * whether the main PC made it. The ask carries nothing a repeat could be
 * answered by: what it made is read back as the bill's latest QR.
 */
export interface NewQrEntry extends BillRef {
  id: string;
  kind: 'newQr';
  /** The amount asked: the one typed, or the due as this station knew it. */
  amountMinor: number;
  /** Asked for the whole due: the main PC worked the amount out itself. */
  whole: boolean;
  /** The bill's latest QR just before the ask, as the main PC gave it; null when it had none. */
  before: { id: string; createdAt: string } | null;
  by: Who;
  at: string;
  /** `making`: kept before it went out; `unknown`: no answer came back, so what the main PC holds is read. */
  state: 'making' | 'unknown';
  /** What the failure said, when no answer came. */
  why: string | null;
}

/** `CreationEntry` and `PrintEntry` keep no money: they are kept here for the same reasons, a reload or restart between a press and its answer. */
export type OwedEntry = PaymentEntry | QrEntry | ReturnEntry | EndedEntry | NewQrEntry | CreationEntry | PrintEntry;

export const paymentEntryId = (requestId: string) => `pay:${requestId}`;
export const qrEntryId = (upiId: string) => `qr:${upiId}`;
export const returnEntryId = (upiId: string) => `return:${upiId}`;
export const newQrEntryId = (askId: string) => `newqr:${askId}`;

/** Entries a page may have written: anything else in the file is left alone. */
export function isOwedEntry(value: unknown): value is OwedEntry {
  if (typeof value !== 'object' || value === null) return false;
  if ((value as { kind?: unknown }).kind === 'creation') return isCreationEntry(value);
  if ((value as { kind?: unknown }).kind === 'print') return isPrintEntry(value);
  const e = value as Partial<Exclude<OwedEntry, CreationEntry | PrintEntry>>;
  if (typeof e.id !== 'string' || typeof e.billId !== 'string' || typeof e.by !== 'object' || e.by === null) return false;
  switch (e.kind) {
    case 'payment':
      return typeof e.requestId === 'string' && Array.isArray(e.lines) && typeof e.text === 'string';
    case 'qr':
      return typeof e.upiId === 'string' && typeof e.amountMinor === 'number';
    case 'return':
      return typeof e.amountMinor === 'number';
    case 'ended':
      return typeof e.text === 'string' && typeof e.endedBy === 'object' && e.endedBy !== null;
    case 'newQr':
      return typeof e.amountMinor === 'number' && (e.state === 'making' || e.state === 'unknown');
    default:
      return false;
  }
}

/** A payment of the bill whose outcome this station does not know: no other payment is taken on it here meanwhile. */
export const openPaymentOf = (entries: readonly OwedEntry[], billId: string): PaymentEntry | null =>
  (entries.find((e) => e.kind === 'payment' && e.billId === billId && e.state !== 'refused') as PaymentEntry | undefined) ?? null;

/** A QR asked for on the bill whose outcome this station does not know yet: no money is taken on it here meanwhile. */
export const newQrOf = (entries: readonly OwedEntry[], billId: string): NewQrEntry | null =>
  (entries.find((e) => e.kind === 'newQr' && e.billId === billId) as NewQrEntry | undefined) ?? null;

/** "bill ST/2026-27/00030 (T7)" */
export const billName = (ref: BillRef) => `bill ${ref.invoiceNumber}${ref.place ? ` (${ref.place})` : ''}`;

/** "Bill ST/2026-27/00030 (T7)", to start a sentence. */
export const billTitle = (ref: BillRef) => `B${billName(ref).slice(1)}`;

/** A sentence ends with a stop. */
export const sentence = (text: string) => (/[.!?…]$/u.test(text.trim()) ? text.trim() : `${text.trim()}.`);

/**
 * What is left to do with refused money, by whether the bill takes more
 * payments: known closed (paid, void, refunded), known unpaid, or not known
 * now (where the bill cannot be read).
 */
export function refusedMoneyText(closed: boolean | null): string {
  if (closed === true) return 'Give the money back.';
  if (closed === false) return 'Give the money back or take the payment again.';
  return 'Give the money back, or take the payment again if the bill is still unpaid.';
}

/**
 * A refusal nobody saw when it came, said until its presser presses "Seen";
 * `closed`: whether the bill takes no more payments as it is now, else as
 * last known.
 */
export const notRecordedText = (entry: PaymentEntry, closed: boolean | null = entry.billClosed === true) =>
  `${entry.text} for ${billName(entry)} was not recorded: ${sentence(entry.why ?? 'the main PC refused it')} ${refusedMoneyText(closed)}`;

/**
 * A refusal this page knows that the record could not note yet: the main
 * PC's words, and that it is not final (a reload would not know of it).
 */
export const unnotedRefusalText = (entry: PaymentEntry) =>
  `The main PC answered "${sentence(entry.why ?? 'not recorded')}" for ${entry.text} on ${billName(entry)}. This station could not note that answer yet, so it is not final: no other payment is taken on this bill here until it is noted.`;

export const SEEN_BUTTON = 'Seen';

/** Said where the checkout that pressed it is gone (a sign-out that waited for it). */
export const recordedForBillText = (entry: PaymentEntry) => `${entry.text} for ${billName(entry)} is recorded.`;

/** Said while a sign-out waits for the payment. */
export const finishingText = (entry: PaymentEntry) => `Finishing ${entry.text} for ${billName(entry)} before signing out`;

/**
 * What the station says of a QR asked for here while it is not known
 * whether it was made: on its way from this page (`sending`) with no
 * failure yet, or without an answer and being checked.
 */
export function newQrText(entry: NewQrEntry, sending: boolean): string {
  const amount = formatMoney(entry.amountMinor);
  if (sending && entry.state === 'making') return `A UPI QR of ${amount} is being made for this bill: no other payment is taken on it here until the main PC answers.`;
  return `No answer came back when ${entry.by.name} asked for a UPI QR of ${amount}: it may have been made. This station is checking with the main PC; until it knows, it takes no other payment on this bill and makes no other QR for it.`;
}

/** Said on the sign-in page, where nobody can check it until someone signs in. */
export const newQrAtSignInText = (entry: NewQrEntry) =>
  `${entry.by.name}: a UPI QR of ${formatMoney(entry.amountMinor)} for ${billName(entry)} may have been made; no answer came back. It is checked with the main PC when someone signs in here.`;
