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
import type { Bill, BillPayment, PaymentLine, PaymentMethod } from '../api/contract/bills';
import { answerMayBeLost, REPEAT_AFTER_MS } from '../api/lostAnswer';
import { loadBill, payBill } from '../bills/api';
import { paymentEntryId, sentence, type BillRef, type OwedEntry, type PaymentEntry, type Who } from '../owed/entries';
import { dropOwed, notedEntries, owedEntries, owedEntry, putOwed, putOwedOnDisk, updateOwed } from '../owed/record';
import { signedIn } from '../owed/signedIn';
import { formatMoney } from '../ui/money';
import { isInFlight, isStopped, repeatGone, sendDropped, sendEnded, sendsChanged, sendStarted } from '../owed/sends';
import { newPayments, refusalText } from './paymentAnswer';

export type Send = (billId: string, requestId: string, lines: PaymentLine[]) => Promise<Bill>;

/** What "₹100.00 Cash" was: several lines joined by " and ". */
export const linesText = (lines: readonly PaymentLine[], methods: readonly Pick<PaymentMethod, 'id' | 'name'>[]) =>
  lines.map((l) => `${formatMoney(l.amountMinor)} ${methods.find((m) => m.id === l.methodId)?.name ?? 'payment'}`).join(' and ') || 'The payment';

/** Answers of the main PC about the payment itself: it was not recorded. */
const REFUSALS = [400, 404, 409, 410, 422];
/** On a first send the main PC also refuses for a right (or an approval) before it does anything. */
const FIRST_REFUSALS = [...REFUSALS, 403];

export type FailureOutcome =
  | { kind: 'refused'; reason: string; code: string }
  /** `why` is null when no answer came; else why the answer does not tell. */
  | { kind: 'unknown'; why: string | null };

export const SIGNED_OUT_WHY = 'signed-out';

/**
 * What a failed send says of the payment. A repeat may meet a right the
 * signed-in user lacks or a main PC that fails: none of these is the
 * payment's answer, which the first send may have had. A session that ended
 * before the main PC took the payment is no answer either: the payment
 * stays its presser's, sent again in their next session.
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
const changed = sendsChanged;

type SendResult =
  | { kind: 'recorded'; bill: Bill }
  | { kind: 'refused'; entry: PaymentEntry; noted: boolean }
  | { kind: 'unknown' };

/** The outcome goes to the record before anyone is told: false when it could not be written (the bill stays held meanwhile). */
const written = (write: Promise<void>) =>
  write.then(
    () => true,
    () => false,
  );

/**
 * One send of a kept payment; what it says is written to the record before
 * this resolves. A refusal is kept until its presser has seen it, unless
 * `seenHere` says the form that pressed it shows it now: it then ends.
 */
async function sendOnce(entry: PaymentEntry, send: Send, repeat: boolean, seenHere: () => boolean = () => false): Promise<SendResult> {
  sendStarted(entry.id, !repeat);
  let result: SendResult = { kind: 'unknown' };
  try {
    let answer: { bill: Bill } | { failure: unknown };
    try {
      answer = { bill: await send(entry.billId, entry.requestId, entry.lines) };
    } catch (failure) {
      answer = { failure };
    }
    if ('bill' in answer) {
      // A drop that fails holds the bill until it goes; a repeat meanwhile would only replay.
      await written(dropOwed(entry.id));
      result = { kind: 'recorded', bill: answer.bill };
    } else {
      const outcome = failureOutcome(answer.failure, repeat);
      if (outcome.kind === 'refused') {
        const refused: PaymentEntry = { ...entry, state: 'refused', why: outcome.reason, code: outcome.code };
        const kept = !seenHere();
        result = { kind: 'refused', entry: refused, noted: await written(kept ? putOwed(refused) : dropOwed(entry.id)) };
        if (kept) void noteIfClosed(refused);
      } else {
        await written(putOwed({ ...entry, state: 'unknown', why: outcome.why, tries: entry.tries + 1 }));
        result = { kind: 'unknown' };
      }
    }
  } finally {
    // A first send's own repeat is due before this send shows as ended: the note never offers it, nor says it went, meanwhile.
    sendEnded(entry, result.kind, !repeat && result.kind === 'unknown');
  }
  return result;
}

/**
 * A refusal kept for its presser on a bill that takes no more payments
 * (paid, void, refunded: none becomes unpaid again) tells them only to give
 * the money back: noted once the bill is read.
 */
async function noteIfClosed(refused: PaymentEntry): Promise<void> {
  try {
    if ((await loadBill(refused.billId)).status === 'unpaid') return;
    await noteBillClosed(refused.id);
  } catch {
    // Not read or not written: the refusal is said with both ways open.
  }
}

/** A kept refusal's bill was read taking no more payments: the screens that cannot read it say so too. */
export const noteBillClosed = (id: string): Promise<void> =>
  updateOwed<OwedEntry>(id, (e) => (e.kind === 'payment' && e.state === 'refused' ? { ...e, billClosed: true } : e));

export interface PaymentPress extends BillRef {
  requestId: string;
  lines: PaymentLine[];
  text: string;
  /** The bill's payments at the press. */
  before: string[];
  by: Who;
}

export interface SendOptions {
  send?: Send;
  /** The pause before a payment without an answer is sent again by itself. */
  pauseMs?: number;
  /** Whether the form that pressed it still shows it: a refusal it shows has been seen. */
  seenHere?: () => boolean;
}

/**
 * Sends a payment pressed here. It is kept in the station's record first:
 * when that cannot be written nothing is sent. Answers the bill when it was
 * recorded; raises the main PC's refusal (`RefusedPayment`, said once the
 * record holds it); raises `KeptPayment` when its outcome is not known (it
 * is then sent again once by itself).
 */
export async function sendPayment(press: PaymentPress, { send = payBill, pauseMs = REPEAT_AFTER_MS, seenHere }: SendOptions = {}): Promise<Bill> {
  const entry: PaymentEntry = { ...press, id: paymentEntryId(press.requestId), kind: 'payment', at: new Date().toISOString(), state: 'sending', why: null, tries: 0 };
  outcomes.delete(press.billId);
  // On its way from the press: while it is being kept, nothing offers to send it, nor says it stopped.
  sendStarted(entry.id, true);
  try {
    await putOwed(entry);
  } catch (failure) {
    sendDropped(entry.id);
    void dropOwed(entry.id).catch(() => undefined);
    throw new NotKept(errorText(failure));
  }
  const done = await sendOnce(entry, send, false, seenHere);
  if (done.kind === 'recorded') return done.bill;
  if (done.kind === 'refused') throw new RefusedPayment(done.entry.why ?? '', done.entry.code ?? '', done.noted);
  setTimeout(() => {
    // On its way again (when its presser is still signed in) before it stops showing as due.
    const repeat = repeatPayment(entry.id, send);
    repeatGone(entry.id);
    // Not noted as sent again: it stays as it is, and its note offers the repeat.
    void repeat.catch(() => undefined);
  }, pauseMs);
  throw new KeptPayment();
}

/**
 * Sends a kept payment again with its own requestId and lines, when the
 * person who pressed it is the one signed in; its answer or its refusal is
 * the outcome. The disk holds it as on its way first (`NotSentAgain` when it
 * cannot: nothing goes), so that an answer this page cannot note is never
 * followed by another send after a reload. A stopped payment goes only when
 * its presser `decided` so.
 */
export async function repeatPayment(id: string, send: Send = payBill, decided = false): Promise<void> {
  const entry = owedEntry(id);
  if (!entry || entry.kind !== 'payment' || entry.state === 'refused' || isInFlight(id)) return;
  if (signedIn()?.id !== entry.by.id) return;
  if (isStopped(entry) && !decided) return;
  // A refusal the disk holds is never sent again, whatever this page holds.
  if (notedEntries().some((e) => e.id === id && e.kind === 'payment' && e.state === 'refused')) return;
  const going: PaymentEntry = { ...entry, state: 'sending' };
  sendStarted(id, false);
  try {
    await putOwedOnDisk(going);
  } catch (failure) {
    sendDropped(id);
    throw new NotSentAgain(errorText(failure));
  }
  const done = await sendOnce(going, send, true);
  if (done.kind === 'recorded') outcomes.set(entry.billId, { kind: 'recorded', entry, bill: done.bill });
  else if (done.kind === 'refused' && done.noted) outcomes.set(entry.billId, { kind: 'refused', entry: done.entry });
  if (done.kind !== 'unknown') changed();
}

/** Sends again every kept payment of the person now signed in (at sign-in), but for those stopped on their way. */
export function repeatMine(send: Send = payBill): void {
  const me = signedIn();
  if (!me) return;
  for (const e of owedEntries()) {
    if (e.kind === 'payment' && e.by.id === me.id && e.state !== 'refused') void repeatPayment(e.id, send).catch(() => undefined);
  }
}

/**
 * The payments on the bill since the press: those not on it then. An entry
 * kept without the bill's payments at its press has all of them since.
 */
export const sincePress = (entry: Pick<PaymentEntry, 'before'>, bill: Pick<Bill, 'payments'>): BillPayment[] =>
  Array.isArray(entry.before) ? newPayments({ payments: entry.before.map((id) => ({ id })) }, bill) : bill.payments.filter((p) => p.kind === 'payment');

/**
 * What the bill holds since a stopped payment's press, said beside the
 * choice: a payment there may be the stopped one, recorded; giving its money
 * back leaves it counted in the presser's drawer.
 */
export function sincePressText(since: readonly Pick<BillPayment, 'amountMinor' | 'methodName'>[]): string {
  if (since.length === 0) return 'The bill holds no payment since your press.';
  const what = since.map((p) => `${formatMoney(p.amountMinor)} ${p.methodName}`).join(' and ');
  const yours = since.length === 1 ? 'it may be yours' : 'one of them may be yours';
  return `The bill holds ${what} since your press: ${yours}. If you gave the money back, it is still counted in your drawer: ask a manager to refund it.`;
}

/**
 * The presser of a stopped payment gave its money back: it is never sent,
 * and ends, but only once the bill is read and every payment on it since
 * the press is one the presser was shown (`named`, their ids): the main PC
 * may hold the stopped payment itself. A bill that cannot be read, or holds
 * one not shown yet, ends nothing (`NotEnded`).
 */
export async function moneyGivenBack(id: string, named: readonly string[], read: (billId: string) => Promise<Bill> = loadBill): Promise<void> {
  const entry = owedEntry(id);
  if (entry?.kind !== 'payment' || !isStopped(entry) || signedIn()?.id !== entry.by.id) return;
  let bill: Bill;
  try {
    bill = await read(entry.billId);
  } catch (failure) {
    throw new NotEnded(`what the bill holds could not be read. ${sentence(errorText(failure))}`);
  }
  if (sincePress(entry, bill).some((p) => !named.includes(p.id))) throw new NotEnded('the bill holds a payment since your press that was not shown here yet. Look at it first.');
  // Sent again meanwhile (another screen): it is no longer this choice's.
  const now = owedEntry(id);
  if (now?.kind !== 'payment' || !isStopped(now)) return;
  await dropOwed(id);
}

/** The refusal of a kept payment was seen by its owner: it ends. */
export function refusalSeen(id: string): void {
  const entry = owedEntry(id);
  if (entry?.kind === 'payment' && entry.state === 'refused') void dropOwed(id).catch(() => undefined);
}

/**
 * What this page learned of the bill's last kept payment was shown where it
 * was pressed: not said again over the screens. A refusal kept for its
 * presser stays: it ends only when they press "Seen".
 */
export function forgetLearned(billId: string) {
  if (outcomes.delete(billId)) changed();
}

/** The presser saw what became of the bill's last kept payment and pressed "Seen": it ends. */
export function forgetOutcome(billId: string) {
  forgetLearned(billId);
  for (const e of owedEntries()) if (e.kind === 'payment' && e.billId === billId && e.state === 'refused' && e.by.id === signedIn()?.id) refusalSeen(e.id);
}

export const outcomeOf = (billId: string): LostOutcome | null => outcomes.get(billId) ?? null;

/** Every outcome this page learned and has not shown yet. */
export const learnedOutcomes = (): LostOutcome[] => [...outcomes.values()];

/**
 * The press was refused by the main PC: not recorded. It is kept as refused
 * until the person who pressed has seen it; `noted` is false while the
 * station's record could not be told (the bill stays held meanwhile).
 */
export class RefusedPayment extends Error {
  constructor(
    readonly reason: string,
    readonly code: string,
    readonly noted: boolean = true,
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

/** "The money was given back" ended nothing: the bill was not read, or holds what was not shown yet. */
export class NotEnded extends Error {
  constructor(why: string) {
    super(`Nothing was ended: ${why}`);
    this.name = 'NotEnded';
  }
}

/** The station's record could not note that a kept payment goes again: it was not sent. */
export class NotSentAgain extends Error {
  constructor(why: string) {
    super(`Nothing was sent: this station could not note that the payment goes again. ${why}`);
    this.name = 'NotSentAgain';
  }
}

export const REPEAT_BUTTON = 'Send the same payment again';
/** A stopped payment's presser still holds its money. */
export const SEND_IT_AGAIN = 'Send it again';
/** A stopped payment's presser gave its money back. */
export const GIVEN_BACK = 'The money was given back';

/**
 * What the station says of a kept payment while its outcome is not known:
 * to its owner what is being done and what a press does; to anyone else
 * whose it is and when it is settled. `sending`: it is on its way again;
 * `firstSend`: its first send has not ended, so its answer is awaited.
 */
export function unknownText(entry: PaymentEntry, me: Who | null, sending: boolean, firstSend = false): string {
  const what = entry.text;
  if (firstSend) {
    return me?.id === entry.by.id
      ? `Waiting for the main PC's answer for ${what}…`
      : `${entry.by.name}'s payment of ${what} is waiting for the main PC's answer; until it comes this station takes no other payment on this bill.`;
  }
  const stopped = entry.state === 'sending' && !sending;
  if (me?.id !== entry.by.id) {
    const how = stopped ? 'was on its way to the main PC when this station stopped' : 'got no answer';
    return `${entry.by.name}'s payment of ${what} ${how}: it may or may not be recorded. It is settled when ${entry.by.name} signs in here; until then this station takes no other payment on this bill.`;
  }
  if (sending) {
    return entry.why && entry.why !== SIGNED_OUT_WHY
      ? `The main PC answered "${entry.why}" for ${what}: that does not say whether it was recorded. Sending the same payment again to learn it…`
      : `No answer came back for ${what}. Sending the same payment again to learn whether it was recorded…`;
  }
  const again = `"${REPEAT_BUTTON}" repeats this same payment; the main PC cannot record it twice.`;
  if (stopped) {
    return `${what} was on its way to the main PC when this station stopped, and what the main PC answered was not noted here: it may be recorded, or it may have been refused and said so. If you gave the money back, press "${GIVEN_BACK}"; if you still hold it, "${SEND_IT_AGAIN}" sends this same payment, which the main PC cannot record twice.`;
  }
  if (entry.why === SIGNED_OUT_WHY) {
    return `${what} may or may not be recorded: the session ended before the main PC's answer came. Sign in again to learn whether it was recorded: it is sent again then. ${again}`;
  }
  if (entry.why) return `${what} may or may not be recorded: the main PC answered "${sentence(entry.why)}" ${again}`;
  return `No answer came back for ${what}, also when it was sent again: it may or may not be recorded. ${again}`;
}

export const recordedText = (entry: Pick<PaymentEntry, 'text'>) => `${entry.text} is recorded.`;

export const refusedText = (entry: Pick<PaymentEntry, 'text'>, reason: string) => `${entry.text} was not recorded: ${reason}`;
