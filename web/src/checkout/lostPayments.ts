/**
 * Payments pressed at this station, kept in the station's record before they
 * go out and until their outcome is known: a closed checkout, a sign-out, a
 * reload or a restart of the program does not drop them. The outcome is
 * learned only by sending the same request again (same requestId, same
 * lines), and only in the session of the person who pressed it: the main PC
 * answers a repeat with what the first did, without a second effect. Only
 * the main PC's refusal of the payment itself says it was not recorded; any
 * other failure leaves it unknown.
 */
import { ApiError, errorText } from '../api/client';
import type { Bill, PaymentLine, PaymentMethod } from '../api/contract/bills';
import { answerMayBeLost, REPEAT_AFTER_MS } from '../api/lostAnswer';
import { payBill } from '../bills/api';
import { paymentEntryId, type BillRef, type PaymentEntry, type Who } from '../owed/entries';
import { dropOwed, owedEntries, owedEntry, putOwed } from '../owed/record';
import { signedIn } from '../owed/signedIn';
import { formatMoney } from '../ui/money';
import { makeSignal, useSignal } from '../ui/signal';
import { refusalText } from './paymentAnswer';

export type Send = (billId: string, requestId: string, lines: PaymentLine[]) => Promise<Bill>;

/** What "₹100.00 Cash" was: several lines joined by " and ". */
export const linesText = (lines: readonly PaymentLine[], methods: readonly Pick<PaymentMethod, 'id' | 'name'>[]) =>
  lines.map((l) => `${formatMoney(l.amountMinor)} ${methods.find((m) => m.id === l.methodId)?.name ?? 'payment'}`).join(' and ') || 'The payment';

/** Answers of the main PC about the payment itself: it was not recorded. */
const REFUSALS = [400, 404, 409, 410, 422];
/** On a first send the main PC also refuses for the session or a right before it does anything. */
const FIRST_REFUSALS = [...REFUSALS, 401, 403];

export type FailureOutcome =
  | { kind: 'refused'; reason: string; code: string }
  /** `why` is null when no answer came; else why the answer does not tell. */
  | { kind: 'unknown'; why: string | null };

export const SIGNED_OUT_WHY = 'signed-out';

/**
 * What a failed send says of the payment. A repeat may meet a session that
 * ended, a right the signed-in user lacks or a main PC that fails: none of
 * these is the payment's answer, which the first send may have had.
 */
export function failureOutcome(failure: unknown, repeat: boolean): FailureOutcome {
  if (failure instanceof ApiError && !answerMayBeLost(failure) && failure.code !== 'HTTP_ERROR') {
    if ((repeat ? REFUSALS : FIRST_REFUSALS).includes(failure.status)) return { kind: 'refused', reason: refusalText(failure), code: failure.code };
    if (failure.status === 401) return { kind: 'unknown', why: SIGNED_OUT_WHY };
  }
  return { kind: 'unknown', why: answerMayBeLost(failure) ? null : errorText(failure) };
}

/** What became of a kept payment once its outcome is known, for the screens that were waiting (this page only). */
export type LostOutcome = { kind: 'recorded'; entry: PaymentEntry; bill: Bill } | { kind: 'refused'; entry: PaymentEntry };

const outcomes = new Map<string, LostOutcome>();
/** Payments on their way from this page: nothing else sends them meanwhile. */
const inFlight = new Set<string>();
/** Payments of this page whose repeat is on its way. */
const repeatDue = new Set<string>();
const signal = makeSignal();
const changed = signal.changed;

/** The payment is being sent, or will be again by itself in a moment. */
export const isSending = (id: string) => inFlight.has(id) || repeatDue.has(id);

type SendResult = { kind: 'recorded'; bill: Bill } | { kind: 'refused'; entry: PaymentEntry } | { kind: 'unknown' };

/** One send of a kept payment; what it says is written to the record before this resolves. */
async function sendOnce(entry: PaymentEntry, send: Send, repeat: boolean): Promise<SendResult> {
  inFlight.add(entry.id);
  changed();
  try {
    const bill = await send(entry.billId, entry.requestId, entry.lines);
    // Off the disk after the answer; a drop that fails is sent again later, and a repeat would only replay.
    void dropOwed(entry.id).catch(() => undefined);
    return { kind: 'recorded', bill };
  } catch (failure) {
    const outcome = failureOutcome(failure, repeat);
    if (outcome.kind === 'refused') {
      const refused: PaymentEntry = { ...entry, state: 'refused', why: outcome.reason, code: outcome.code };
      // A first press is refused in front of the cashier; a repeat's refusal waits for its owner to see it.
      void (repeat ? putOwed(refused) : dropOwed(entry.id)).catch(() => undefined);
      return { kind: 'refused', entry: refused };
    }
    await putOwed({ ...entry, state: 'unknown', why: outcome.why, tries: entry.tries + 1 }).catch(() => undefined);
    // A first send's own repeat is due before this send shows as ended: the note never offers it, nor says it went, meanwhile.
    if (!repeat) repeatDue.add(entry.id);
    return { kind: 'unknown' };
  } finally {
    inFlight.delete(entry.id);
    changed();
  }
}

export interface PaymentPress extends BillRef {
  requestId: string;
  lines: PaymentLine[];
  text: string;
  /** The bill's payments at the press. */
  before: string[];
  by: Who;
}

/**
 * Sends a payment pressed here. It is kept in the station's record first:
 * when that cannot be written nothing is sent. Answers the bill when it was
 * recorded; raises the main PC's refusal; raises `KeptPayment` when its
 * outcome is not known (it is then sent again once by itself).
 */
export async function sendPayment(press: PaymentPress, send: Send = payBill, pauseMs = REPEAT_AFTER_MS): Promise<Bill> {
  const entry: PaymentEntry = { ...press, id: paymentEntryId(press.requestId), kind: 'payment', at: new Date().toISOString(), state: 'sending', why: null, tries: 0 };
  outcomes.delete(press.billId);
  try {
    await putOwed(entry);
  } catch (failure) {
    void dropOwed(entry.id).catch(() => undefined);
    throw new NotKept(errorText(failure));
  }
  const done = await sendOnce(entry, send, false);
  if (done.kind === 'recorded') return done.bill;
  if (done.kind === 'refused') throw new RefusedPayment(done.entry.why ?? '', done.entry.code ?? '');
  setTimeout(() => {
    repeatDue.delete(entry.id);
    void repeatPayment(entry.id, send);
  }, pauseMs);
  throw new KeptPayment();
}

/**
 * Sends a kept payment again with its own requestId and lines, when the
 * person who pressed it is the one signed in; its answer or its refusal is
 * the outcome.
 */
export async function repeatPayment(id: string, send: Send = payBill): Promise<void> {
  const entry = owedEntry(id);
  if (!entry || entry.kind !== 'payment' || entry.state === 'refused' || inFlight.has(id)) return;
  if (signedIn()?.id !== entry.by.id) return;
  const done = await sendOnce(entry, send, true);
  if (done.kind === 'recorded') outcomes.set(entry.billId, { kind: 'recorded', entry, bill: done.bill });
  else if (done.kind === 'refused') outcomes.set(entry.billId, { kind: 'refused', entry: done.entry });
  if (done.kind !== 'unknown') changed();
}

/** Sends again every kept payment of the person now signed in (at sign-in). */
export function repeatMine(send: Send = payBill): void {
  const me = signedIn();
  if (!me) return;
  for (const e of owedEntries()) {
    if (e.kind === 'payment' && e.by.id === me.id && e.state !== 'refused') void repeatPayment(e.id, send);
  }
}

/** The refusal of a kept payment was seen by its owner: it ends. */
export function refusalSeen(id: string): void {
  const entry = owedEntry(id);
  if (entry?.kind === 'payment' && entry.state === 'refused') void dropOwed(id).catch(() => undefined);
}

/** What became of the bill's last kept payment was shown: forgotten. */
export function forgetOutcome(billId: string) {
  if (outcomes.delete(billId)) changed();
  for (const e of owedEntries()) if (e.kind === 'payment' && e.billId === billId && e.state === 'refused' && e.by.id === signedIn()?.id) refusalSeen(e.id);
}

export const outcomeOf = (billId: string): LostOutcome | null => outcomes.get(billId) ?? null;

/** Every outcome this page learned and has not shown yet. */
export const learnedOutcomes = (): LostOutcome[] => [...outcomes.values()];

/** The page's own changes to sends and outcomes (the record has its own). */
export const usePaymentSends = (): number => useSignal(signal);

/** The press was refused by the main PC: not recorded. */
export class RefusedPayment extends Error {
  constructor(
    readonly reason: string,
    readonly code: string,
  ) {
    super(reason);
    this.name = 'RefusedPayment';
  }
}

/** No answer told whether the payment was recorded: it is kept, and said by the kept payment's note. */
export class KeptPayment extends Error {
  constructor() {
    super('kept');
    this.name = 'KeptPayment';
  }
}

/** The station's record could not be written: nothing was sent. */
export class NotKept extends Error {
  constructor(why: string) {
    super(`Nothing was sent: this station could not keep a record of the payment. ${why}`);
    this.name = 'NotKept';
  }
}

export const REPEAT_BUTTON = 'Send the same payment again';

/** A sentence ends with a stop. */
const sentence = (text: string) => (/[.!?…]$/u.test(text.trim()) ? text.trim() : `${text.trim()}.`);

/**
 * What the station says of a kept payment while its outcome is not known:
 * to its owner what is being done and what a press does; to anyone else
 * whose it is and when it is settled. `sending`: it is on its way again.
 */
export function unknownText(entry: PaymentEntry, me: Who | null, sending: boolean): string {
  const what = entry.text;
  if (me?.id !== entry.by.id) {
    return `${entry.by.name}'s payment of ${what} got no answer: it may or may not be recorded. It is settled when ${entry.by.name} signs in here; until then this station takes no other payment on this bill.`;
  }
  if (sending) {
    return entry.why && entry.why !== SIGNED_OUT_WHY
      ? `The main PC answered "${entry.why}" for ${what}: that does not say whether it was recorded. Sending the same payment again to learn it…`
      : `No answer came back for ${what}. Sending the same payment again to learn whether it was recorded…`;
  }
  const again = `"${REPEAT_BUTTON}" repeats this same payment; the main PC cannot record it twice.`;
  if (entry.state === 'sending') return `${what} was on its way to the main PC when this station stopped: it may or may not be recorded. ${again}`;
  if (entry.why === SIGNED_OUT_WHY) {
    return `${what} may or may not be recorded: the session ended before the main PC's answer came. Sign in again to learn whether it was recorded: it is sent again then. ${again}`;
  }
  if (entry.why) return `${what} may or may not be recorded: the main PC answered "${sentence(entry.why)}" ${again}`;
  return `No answer came back for ${what}, also when it was sent again: it may or may not be recorded. ${again}`;
}

/** While a payment of the bill is not known, why nothing else is taken. */
export const HELD_TEXT = 'No other payment is taken on this bill here until it is known whether that payment was recorded.';

export const recordedText = (entry: Pick<PaymentEntry, 'text'>) => `${entry.text} is recorded.`;

export const refusedText = (entry: Pick<PaymentEntry, 'text'>, reason: string) => `${entry.text} was not recorded: ${reason}`;
