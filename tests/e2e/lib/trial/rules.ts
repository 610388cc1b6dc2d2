// The seven rules a restaurant's money and orders must keep, checked over
// what a trial recorded (lib/trial/record.ts); the seventh, of the other
// writes, is in lib/trial/writeRules.ts. Rules 2 to 7 are checked after every
// step where they must hold throughout (`during`); all seven once the history
// has settled (`atEnd`).

import { money, type DevBill, type DevOrder, type DevQr, type Intent, type Press, type Sight, type Snapshot, type StationName, type TrialRecord } from './record.ts';
import { STAFF, whoOfId, type Who } from './steps.ts';
import { rule7, writeWord } from './writeRules.ts';

export interface Broken {
  rule: 1 | 2 | 3 | 4 | 5 | 6 | 7;
  text: string;
}

/** The station's watch looks at its QRs this often. */
export const WATCH_MS = 3000;
/** A cancel's time, on a busy machine. */
export const CANCEL_MS = 12_000;
/** How long a QR may ask more than is due while someone who may cancel it is signed in. */
export const STALE_LIMIT_MS = WATCH_MS + CANCEL_MS;

const LIVE_BILL = ['unpaid', 'paid', 'partially_refunded', 'refunded'];
const OPEN_QR = ['generated', 'waiting', 'expired'];

/**
 * What a text says became of a payment: not recorded, not known (it may be
 * recorded), recorded, or refused by an answer the station could not note
 * yet (not final: it says nothing of giving the money back).
 */
export type PaymentWord = 'notRecorded' | 'mayBe' | 'recorded' | 'unnoted';

/**
 * What a text says became of a payment, when it says any of these.
 * An ended hold says what the bill holds: recorded when it names the press's
 * amount and method among the bill's payments, else not recorded.
 */
export function paymentWord(text: string, pressText?: string): PaymentWord | null {
  const ended = /was ended by .+?; the bill shows(?: now)?: (.*)$/.exec(text);
  if (ended) return pressText !== undefined && ended[1].includes(pressText) ? 'recorded' : 'notRecorded';
  if (/could not note that answer yet/.test(text)) return 'unnoted';
  if (/may or may not be recorded|may not be recorded|may have been recorded|it may be recorded|not known whether|No answer came back|waiting for the main PC|Waiting for the main PC|Sending the same payment again/.test(text)) return 'mayBe';
  if (/not recorded|Nothing was sent|paid at another till/.test(text)) return 'notRecorded';
  if (/\b(is|was) recorded\b/.test(text)) return 'recorded';
  return null;
}

/** A text that says a payment was not recorded ("may or may not be recorded" says nothing of it). */
export const saysNotRecorded = (text: string): boolean => paymentWord(text) === 'notRecorded';

/** Bill numbers a text names. */
const invoicesIn = (text: string): string[] => Array.from(text.matchAll(/ST\/\d{4}-\d{2}\/\d+/g), (m) => m[0]);

/**
 * Whether a text names this press: its amount and method, and its bill (by
 * number, or by being said in the checkout of that bill, naming no other).
 */
function namesPress(text: string, p: Press, inItsCheckout: boolean): boolean {
  if (!text.includes(p.text)) return false;
  const named = invoicesIn(text);
  return named.length > 0 ? named.includes(p.invoiceNumber) : inItsCheckout;
}

/**
 * Sentences that speak of "the payment" just pressed without its amount:
 * they name it only in the checkout it was pressed in, before the next press there.
 */
const OWN_PRESS = /^Your payment was not recorded|^Nothing was sent: this station could not keep a record of the payment/;

/**
 * The press that owns a payment recorded with a requestId: the last press
 * that sent that id before the payment was made (a press may send again the
 * id of an earlier press that was refused, with the same lines).
 */
function ownerOf(presses: readonly Press[], requestId: string, at: number): Press | undefined {
  const sent = presses.filter((q) => q.requestIds.includes(requestId)).sort((a, b) => a.at - b.at);
  return sent.filter((q) => q.at <= at).at(-1) ?? sent[0];
}

/** The payments of a press at the main PC, by the requestIds it sent. */
export function paymentsOf(record: Pick<TrialRecord, 'presses'>, p: Press, bills: readonly DevBill[]) {
  return bills.flatMap((b) =>
    b.payments
      .filter((x) => x.kind === 'payment' && x.requestId !== null && p.requestIds.includes(x.requestId) && ownerOf(record.presses, x.requestId, Date.parse(x.at)) === p)
      .map((x) => ({ ...x, billId: b.id })),
  );
}

/** The last time the presser said a stopped payment of this press goes again ("Send it again"), before `until`. */
function sentAgainAt(record: TrialRecord, p: Press, until = Infinity): number | null {
  const said = record.decisions.filter((d) => d.choice === 'again' && d.station === p.station && p.requestIds.includes(d.requestId) && d.at >= p.at && d.at < until);
  return said.length ? Math.max(...said.map((d) => d.at)) : null;
}

/** The presser said the money of this press was given back ("The money was given back"). */
const givenBack = (record: TrialRecord, p: Press) => record.decisions.find((d) => d.choice === 'givenBack' && d.station === p.station && p.requestIds.includes(d.requestId) && d.at >= p.at) ?? null;

/** The person who signs in next at a station after a moment. */
function nextSignIn(record: TrialRecord, station: StationName, at: number): Who | null {
  const next = record.sessions.filter((s) => s.station === station && s.from >= at).sort((a, b) => a.from - b.from)[0];
  return next?.who ?? null;
}

export interface Told {
  word: PaymentWord;
  text: string;
  sight: Sight;
}

/**
 * What the screens of the press's station said became of this press, each
 * text naming it: to its presser (in the checkout they pressed in, over
 * their screens while signed in, on the sign-in page they then signed in
 * from), or with `anyone`, to whoever looked. From `from` on: by default
 * since the presser last sent it again by "Send it again" (what was said
 * before that was answered by the press), else since the press.
 */
export function toldOf(record: TrialRecord, p: Press, anyone = false, from = sentAgainAt(record, p) ?? p.at): Told[] {
  const nextPress = record.presses.filter((q) => q.station === p.station && q.at > p.at).sort((a, b) => a.at - b.at)[0];
  const refusals = refusalsOf(record, p);
  const told: Told[] = [];
  for (const sight of record.sights.filter((s) => s.station === p.station && s.at >= from)) {
    const seer = sight.view === 'signin' ? nextSignIn(record, p.station, sight.at) : sight.who;
    if (!anyone && seer !== p.by) continue;
    const inItsCheckout = sight.checkout?.invoiceNumber === p.invoiceNumber;
    const own = inItsCheckout && (!nextPress || sight.at < nextPress.at);
    const texts = [...(sight.checkout ? [...sight.checkout.errors, ...sight.checkout.texts].map((text) => ({ text, inItsCheckout })) : []), ...sight.notices.map((text) => ({ text, inItsCheckout: false }))];
    for (const { text, inItsCheckout: inside } of texts) {
      const word = paymentWord(text, p.text);
      if (word && (namesPress(text, p, inside) || (own && inside && OWN_PRESS.test(text)))) told.push({ word, text, sight });
      // The main PC's refusal of this press, said in its checkout right after it.
      else if (!word && own && inside && refusals.some((m) => text.includes(m))) told.push({ word: 'notRecorded', text, sight });
    }
  }
  return told;
}

/** The main PC's answers that refuse a payment (a session that ended, a failure or a busy main PC say nothing of it). */
const REFUSED = [400, 403, 404, 409, 410, 422];

/** The main PC's words refusing this press, as its answers gave them. */
function refusalsOf(record: TrialRecord, p: Press): string[] {
  return (record.payAnswers ?? []).filter((a) => a.station === p.station && p.requestIds.includes(a.requestId) && a.at >= p.at && REFUSED.includes(a.status) && a.message).map((a) => a.message);
}

/** Where the presser was told this press was not recorded, and saw it. */
export const notRecordedSeen = (record: TrialRecord, p: Press): Sight | null => toldOf(record, p).find((t) => t.word === 'notRecorded')?.sight ?? null;

/** Every text a station's screens showed after `from`, with its sight. */
function textsAfter(record: TrialRecord, station: StationName, from: number) {
  return record.sights
    .filter((s) => s.station === station && s.at >= from)
    .flatMap((s) => [...s.notices, ...(s.checkout ? [...s.checkout.errors, ...s.checkout.texts] : [])].map((text) => ({ text, sight: s })));
}

/** The shift a person had open at a moment. */
function shiftAt(snapshot: Snapshot, who: Who, at: number) {
  return snapshot.shifts.find((s) => s.staffId === STAFF[who].id && Date.parse(s.openedAt) <= at + 1000 && (s.closedAt === null || Date.parse(s.closedAt) >= at));
}

// ---- Rule 1 ----

/** The step a moment fell in: that of the first snapshot taken after it. */
const stepAt = (record: TrialRecord, at: number) => (record.snapshots.find((s) => s.at >= at)?.step ?? record.snapshots.at(-1)?.step ?? 0) + 1;

/**
 * A press is sent again by its station only while no screen has told a
 * refusal of it (final or not yet noted), or after its presser, told,
 * pressed "Send it again".
 */
function sentAfterRefusal(record: TrialRecord, p: Press, name: string): Broken[] {
  const broken: Broken[] = [];
  for (const r of record.resends.filter((x) => x.station === p.station && p.requestIds.includes(x.requestId) && x.at > p.at)) {
    if (ownerOf(record.presses, r.requestId, r.at) !== p) continue;
    const told = toldOf(record, p, true, sentAgainAt(record, p, r.at) ?? p.at).find((t) => (t.word === 'notRecorded' || t.word === 'unnoted') && t.sight.at < r.at);
    if (told) broken.push({ rule: 1, text: `${name} was told refused at step ${told.sight.step + 1} ("${told.text}"); the station sent it again at step ${stepAt(record, r.at)} with nobody pressing "Send it again"` });
  }
  return broken;
}

/**
 * Where the presser was told, by the time they said the money was given
 * back, that the bill holds this payment (then a manager refunds it): a text
 * that says the bill holds its words.
 */
function heldNamed(record: TrialRecord, p: Press, until: number): Sight | null {
  for (const sight of record.sights.filter((s) => s.station === p.station && s.at >= p.at && s.at <= until)) {
    const seer = sight.view === 'signin' ? nextSignIn(record, p.station, sight.at) : sight.who;
    if (seer !== p.by) continue;
    const texts = [...(sight.checkout ? [...sight.checkout.errors, ...sight.checkout.texts] : []), ...sight.notices];
    if (texts.some((t) => /\bholds\b/.test(t) && t.includes(p.text))) return sight;
  }
  return null;
}

/**
 * Every press ends as exactly one payment in its presser's shift, or as "not
 * recorded" said to the presser and seen, or as money its presser said was
 * given back (then never on the bill, unless the bill was named to its
 * presser as holding it before they said so); never neither. (Both: rule 6.) A
 * refusal told is never followed by the same payment sent again but by its
 * presser's word.
 */
export function rule1(record: TrialRecord, last: Snapshot): Broken[] {
  const broken: Broken[] = [];
  for (const p of record.presses) {
    const made = paymentsOf(record, p, last.bills);
    const name = `press ${p.id} (step ${p.step + 1}, ${p.by}): ${p.text} on ${p.invoiceNumber}`;
    const back = givenBack(record, p);
    broken.push(...sentAfterRefusal(record, p, name));
    // Recorded only after she said so (a request the main PC held past it), nothing could have named it then.
    if (back && made.some((x) => Date.parse(x.at) <= back.at) && !heldNamed(record, p, back.at)) {
      broken.push({ rule: 1, text: `${name}: its presser said its money was given back (step ${stepAt(record, back.at)}); the main PC holds it, and no screen of ${p.by} named it before` });
    }
    if (made.length > 1) broken.push({ rule: 1, text: `${name} is recorded ${made.length} times` });
    if (made.length === 1) {
      const shift = shiftAt(last, p.by, p.at);
      if (!shift || made[0].shiftId !== shift.id) {
        broken.push({ rule: 1, text: `${name} is recorded in shift ${made[0].shiftId ?? 'none'} of ${whoOfId(made[0].byId) ?? made[0].byId}, not in ${p.by}'s shift ${shift?.id ?? '(none open)'}` });
      }
    }
    if (made.length === 0 && !back && !notRecordedSeen(record, p)) broken.push({ rule: 1, text: `${name} is not recorded at the main PC, and no screen of ${p.by} said so` });
  }
  // Money no press asked for: a payment a page sent by itself, under an id no press sent.
  for (const stray of record.strays ?? []) {
    for (const b of last.bills) {
      for (const x of b.payments.filter((y) => y.kind === 'payment' && y.requestId === stray.requestId)) {
        broken.push({ rule: 1, text: `${money(x.amountMinor)} ${x.methodName} is recorded on ${b.invoiceNumber} from a payment ${stray.station === 'here' ? 'this station' : 'the second station'} sent with no press` });
      }
    }
  }
  return broken;
}

// ---- Rule 2 ----

/** What a verified QR asked beyond the payment it recorded. */
function overAsked(q: DevQr, bills: readonly DevBill[]): number {
  if (q.status !== 'verified' || q.provider) return 0;
  const bill = bills.find((b) => b.id === q.billId);
  const recorded = (bill?.payments ?? []).filter((x) => x.kind === 'payment' && x.reference === (q.utr ?? q.reference)).reduce((sum, x) => sum + x.amountMinor, 0);
  return Math.max(0, q.amountMinor - recorded);
}

/**
 * No bill holds more than its total: not in payments at the main PC, nor in
 * money the customer handed over that nobody was told to give back (a press
 * neither recorded nor said not recorded, a QR that asked more than it
 * recorded with no money to give back said). Change handed back and tips
 * are not payments. The first can only break at the main PC, which refuses
 * a payment over what is due whatever a station sends: it guards the
 * development main PC, and no station's fault can break it; the second is
 * the stations' part.
 */
export function rule2(record: TrialRecord, snapshot: Snapshot, final: boolean): Broken[] {
  const broken: Broken[] = [];
  for (const bill of snapshot.bills) {
    const net = bill.payments.reduce((sum, x) => sum + (x.kind === 'payment' ? x.amountMinor : x.kind === 'refund' ? -x.amountMinor : 0), 0);
    if (net > bill.totalMinor) broken.push({ rule: 2, text: `${bill.invoiceNumber} holds ${money(net)} in payments for a total of ${money(bill.totalMinor)} (the main PC took a payment over what was due)` });
    if (!final) continue;
    let unsaid = 0;
    const why: string[] = [];
    for (const p of record.presses.filter((x) => x.billId === bill.id)) {
      if (paymentsOf(record, p, snapshot.bills).length === 0 && !givenBack(record, p) && !notRecordedSeen(record, p)) {
        unsaid += p.amountMinor;
        why.push(`${p.text} taken at press ${p.id}, neither recorded nor said`);
      }
    }
    for (const q of snapshot.qrs.filter((x) => x.billId === bill.id)) {
      const over = overAsked(q, snapshot.bills);
      if (over === 0) continue;
      const said = record.sights.some((s) => s.station === 'here' && [...s.notices, ...(s.checkout?.texts ?? [])].some((t) => /[Rr]eturn/.test(t) && t.includes(money(over))));
      const kept = Object.values(snapshot.owed).some((f) => f.entries.some((e) => e.kind === 'return' && e.id === `return:${q.id}`));
      if (!said && !kept) {
        unsaid += over;
        why.push(`QR ${q.id} asked ${money(over)} more than it recorded, and no return was said`);
      }
    }
    if (unsaid > 0 && net + unsaid > bill.totalMinor) {
      broken.push({ rule: 2, text: `the customer gave ${money(net + unsaid)} for ${bill.invoiceNumber} of ${money(bill.totalMinor)}: ${why.join('; ')}` });
    }
  }
  return broken;
}

// ---- Rule 3 ----

/** The station whose page asked for the QR: the last ask sent before the main PC made it (none: not made by a page of the trial). */
export function makerOf(record: TrialRecord, q: DevQr): StationName | null {
  const made = Date.parse(q.createdAt);
  const ask = record.qrAsks.filter((a) => a.at <= made + 500 && a.at >= made - 120_000).sort((a, b) => b.at - a.at)[0];
  return ask?.station ?? null;
}
const madeHere = (record: TrialRecord, q: DevQr) => makerOf(record, q) === 'here';

/** This station's QRs that ask more than is due now. */
export const staleHere = (record: TrialRecord, snapshot: Snapshot) => staleQrs(snapshot).filter((q) => madeHere(record, q));

/** The due of a QR's bill in a snapshot (nothing once it is not unpaid). */
function dueOf(snapshot: Snapshot, billId: string): number | null {
  const bill = snapshot.bills.find((b) => b.id === billId);
  if (!bill) return null;
  return bill.status === 'unpaid' ? bill.dueMinor : 0;
}

/** An open QR of the own account, not said paid by the customer, that asks more than is due. */
function staleQrs(snapshot: Snapshot): DevQr[] {
  return snapshot.qrs.filter((q) => !q.provider && OPEN_QR.includes(q.status) && (dueOf(snapshot, q.billId) ?? Infinity) < q.amountMinor);
}

/** Since when someone who may cancel QRs has been signed in at the station without a break (null: nobody now). */
function cancellerSince(record: TrialRecord, station: StationName, at: number): number | null {
  const now = record.sessions.find((s) => s.station === station && s.from <= at && (s.to === null || s.to >= at));
  if (!now || !STAFF[now.who].settles) return null;
  return now.from;
}

/** The bill of a QR as a screen names it away from its checkout: its number, or its table or order. */
function placesOf(snapshot: Snapshot, billId: string): string[] {
  const bill = snapshot.bills.find((b) => b.id === billId);
  if (!bill) return [];
  const orders = snapshot.orders.filter((o) => (bill.orderIds.length ? bill.orderIds : [bill.orderId]).includes(o.id));
  return [bill.invoiceNumber, ...orders.map((o) => o.tableName ?? `#${o.orderNumber}`)];
}

/** A notice that says this QR still asks (its amount and its bill) and must not be paid. */
export function saysQrAsksTooMuch(text: string, q: DevQr, snapshot: Snapshot): boolean {
  if (!text.includes(money(q.amountMinor)) || !/must not be paid/.test(text)) return false;
  const named = invoicesIn(text);
  if (named.length > 0) return named.includes(q.invoiceNumber);
  return placesOf(snapshot, q.billId).some((place) => text.endsWith(` · ${place}`));
}

/**
 * A QR asking more than is due goes within the watch's period and a cancel's
 * time while someone who may cancel it is signed in at the station that made
 * it (faults of the main PC on the QR's requests, and a record that cannot be
 * read or written, excused while they last); while nobody who may is, the
 * screen that is up says so.
 */
export function rule3(record: TrialRecord, snapshotIndex: number): Broken[] {
  const snapshot = record.snapshots[snapshotIndex];
  const broken: Broken[] = [];
  for (const q of staleQrs(snapshot).filter((x) => madeHere(record, x))) {
    // Stale since the first snapshot in an unbroken run that found it so.
    let first = snapshotIndex;
    while (first > 0 && staleQrs(record.snapshots[first - 1]).some((x) => x.id === q.id)) first -= 1;
    const staleFrom = record.snapshots[first].at;
    const at = snapshot.at;
    const excused = [
      ...record.faults.filter((f) => (f.route === 'upiCancel' || f.route === 'upiRead') && (f.to === null || f.applied)).map((f) => f.to ?? at),
      ...record.recordFaults.filter((f) => f.station === 'here' && f.state !== 'nearlyFull').map((f) => f.to ?? at),
    ];
    const since = cancellerSince(record, 'here', at);
    const due = dueOf(snapshot, q.billId) ?? 0;
    const what = `QR ${q.id} asks ${money(q.amountMinor)} on ${q.invoiceNumber} with ${money(due)} due`;
    if (since !== null) {
      const from = Math.max(staleFrom, since, ...excused.filter((t) => t <= at));
      if (at - from > STALE_LIMIT_MS) {
        const who = record.sessions.find((s) => s.station === 'here' && s.from === since)?.who;
        broken.push({ rule: 3, text: `${what}: live ${((at - from) / 1000).toFixed(0)} s while ${who} (who may cancel it) is signed in` });
      }
    } else if (at - staleFrom > STALE_LIMIT_MS) {
      const sights = record.sights.filter((s) => s.station === 'here' && s.at >= at - 5000 && s.at <= at + 5000);
      const said = sights.some((s) => s.notices.some((t) => saysQrAsksTooMuch(t, q, snapshot)));
      if (!said) broken.push({ rule: 3, text: `${what}: live ${((at - staleFrom) / 1000).toFixed(0)} s while nobody who may cancel it is signed in, and the screen up does not say so` });
    }
  }
  return broken;
}

// ---- Rule 4 ----

const FORGETS = /could not keep it in its record, so a reload or a restart forgets it/;

/** Every dish of every order on exactly one open or paid bill, or on none while its order is unbilled; a merge billed together; an order started once made once. */
export function rule4(record: TrialRecord, snapshot: Snapshot): Broken[] {
  const broken: Broken[] = [];
  const live = snapshot.bills.filter((b) => LIVE_BILL.includes(b.status));
  const liveOf = (id: string | null) => (id ? live.find((b) => b.id === id) : undefined);
  for (const order of snapshot.orders) {
    const billed = liveOf(order.billId);
    for (const line of order.lines.filter((l) => l.status !== 'cancelled' && !l.held)) {
      const on = live.filter((b) => b.lines.some((l) => l.orderId === order.id && l.lineId === line.id));
      const name = `${line.quantity} × ${line.itemName} of #${order.orderNumber}${order.tableName ? ` (${order.tableName})` : ''}`;
      if (billed && (on.length !== 1 || on[0].id !== billed.id)) {
        broken.push({ rule: 4, text: `${name} is on ${on.map((b) => b.invoiceNumber).join(', ') || 'no bill'} while its order is billed on ${billed.invoiceNumber}` });
      } else if (!billed && on.length > 0) {
        broken.push({ rule: 4, text: `${name} is on ${on.map((b) => b.invoiceNumber).join(', ')} while its order has no open or paid bill` });
      }
    }
  }
  for (const group of snapshot.groups.filter((g) => g.orderIds.length > 1)) {
    const members = group.orderIds.map((id) => snapshot.orders.find((o) => o.id === id)).filter((o) => o !== undefined);
    const bills = members.map((o) => liveOf(o.billId)?.id ?? null);
    if (bills.some((b) => b !== null) && new Set(bills).size > 1) {
      const text = members.map((o, i) => `${o.tableName ?? o.id} on ${bills[i] ? live.find((b) => b.id === bills[i])!.invoiceNumber : 'no bill'}`).join(', ');
      broken.push({ rule: 4, text: `merged tables billed apart: ${text}` });
    }
  }
  // Told that the station could not keep the unanswered press, so a reload or a restart forgets it (look in the lists first):
  // typed again after one, it is another order as far as the station can know.
  const forgotten = (earlier: Intent, later: Intent) =>
    record.sights.some((s) => s.station === 'here' && s.step === earlier.step && s.notices.some((n) => FORGETS.test(n))) &&
    record.pageLoads.some((l) => l.station === 'here' && l.at > (earlier.at ?? Infinity) && l.at < (later.at ?? -Infinity));
  for (const intent of record.intents) {
    // The same customer typed again after their order was shown made asks for another order; typed again while it was not known, for the same one,
    // unless another person typed it: the unanswered press is kept for the one who pressed it.
    const same = record.intents.filter((i) => i.name === intent.name && i.phone === intent.phone);
    const asked = 1 + same.slice(1).filter((i, k) => same[k].opened || (i.by !== undefined && same[k].by !== undefined && i.by !== same[k].by) || forgotten(same[k], i)).length;
    const made = snapshot.orders.filter((o) => o.customerName === intent.name && o.customerPhone === intent.phone);
    if (made.length > asked) broken.push({ rule: 4, text: `${asked === 1 ? 'one new order' : `${asked} new orders`} for ${intent.name} (step ${intent.step + 1}) made ${made.length} orders: ${made.map((o) => `#${o.orderNumber}`).join(', ')}` });
    // Shown made: the order opened is this customer's at the main PC.
    if (intent.opened && made.length === 0) broken.push({ rule: 4, text: `the new order for ${intent.name} (step ${intent.step + 1}) was shown made; the main PC holds no order of ${intent.name}` });
  }
  broken.push(...customerTakenOver(record, snapshot));
  return broken;
}

/** An order made for one customer typed at a new order never becomes another's (a later press written over it). */
function customerTakenOver(record: TrialRecord, snapshot: Snapshot): Broken[] {
  const typed = (o: DevOrder) => record.intents.find((i) => i.name === o.customerName && i.phone === o.customerPhone);
  const first = new Map<string, { name: string; step: number }>();
  const broken: Broken[] = [];
  for (const snap of [...record.snapshots.filter((x) => x.at < snapshot.at), snapshot]) {
    for (const order of snap.orders) {
      const intent = typed(order);
      const was = first.get(order.id);
      if (!was) {
        if (intent) first.set(order.id, { name: intent.name, step: snap.step });
      } else if (order.customerName !== was.name && !broken.some((b) => b.text.startsWith(`#${order.orderNumber} `))) {
        broken.push({ rule: 4, text: `#${order.orderNumber} made for ${was.name} holds ${order.customerName ?? 'no customer'} at step ${snap.step + 1}: ${was.name}'s order went to another customer` });
      }
    }
  }
  return broken;
}

// ---- Rule 5 ----

/** The payments this station's record holds as not known yet, by bill. */
function unknownPayments(snapshot: Snapshot, station: StationName) {
  const file = snapshot.owed[station];
  return file.readable ? file.entries.filter((e) => e.kind === 'payment' && e.state !== 'refused') : [];
}

/**
 * The station's record and its screens agree: a record that cannot be read
 * takes no money (once the page had to read it: a page that read it before
 * holds what it read); a bill with a payment the record does not know yet takes no
 * other money here; a QR this station made stays live only while its record
 * keeps it. Once settled, the record holds only what a person still has to
 * see or do, and says it.
 */
export function rule5(record: TrialRecord, snapshotIndex: number, final: boolean): Broken[] {
  const snapshot = record.snapshots[snapshotIndex];
  const before = snapshotIndex > 0 ? record.snapshots[snapshotIndex - 1].at : record.startedAt;
  const broken: Broken[] = [];
  // Money taken at a station while its record could not be read: QRs made, payments recorded (a verify or a gateway's has no requestId: this station's; a press's is its station's).
  for (const station of ['here', 'there'] as const) {
    const mine = new Set(record.presses.filter((p) => p.station === station).flatMap((p) => p.requestIds));
    const taken = [
      ...snapshot.qrs.filter((q) => makerOf(record, q) === station).map((q) => ({ at: Date.parse(q.createdAt), what: `QR ${q.id} of ${money(q.amountMinor)} on ${q.invoiceNumber} was made` })),
      ...snapshot.bills.flatMap((b) =>
        b.payments
          .filter((x) => x.kind === 'payment' && ((station === 'here' && x.requestId === null) || (x.requestId !== null && mine.has(x.requestId))))
          .map((x) => ({ at: Date.parse(x.at), what: `${money(x.amountMinor)} ${x.methodName} was recorded on ${b.invoiceNumber}` })),
      ),
    ];
    const where = station === 'here' ? 'here while this station' : 'at the other till while the second station';
    for (const f of record.recordFaults.filter((x) => x.station === station && x.state === 'unreadable')) {
      // The page read the record while it could not be read: from then on it does not know what is owed.
      const read = record.pageLoads.find((l) => l.station === station && l.at >= f.from && (f.to === null || l.at <= f.to))?.at;
      if (read === undefined) continue;
      for (const t of taken.filter((x) => x.at > before && x.at <= snapshot.at && x.at >= read && (f.to === null || x.at <= f.to))) {
        broken.push({ rule: 5, text: `${t.what} ${where}'s record could not be read` });
      }
    }
  }
  // The sights of this step, taken before the record was read: what each checkout offered while its record held the payment.
  for (const station of ['here', 'there'] as const) {
    const seen = [...record.sights].reverse().find((s) => s.station === station && s.step === snapshot.step && s.at <= snapshot.at);
    const held = unknownPayments(snapshot, station);
    if (seen?.checkout?.takesMoney && seen.checkout.invoiceNumber) {
      const kept = held.find((e) => e.invoiceNumber === seen.checkout!.invoiceNumber);
      if (kept) broken.push({ rule: 5, text: `the checkout of ${kept.invoiceNumber}${station === 'there' ? ' at the other till' : ''} offers to take money while the record holds ${kept.text} as not known yet` });
    }
  }
  // A refusal leaves the record only once a person pressed "Seen", or with its words in its bill's checkout as it left.
  const previous = snapshotIndex > 0 ? record.snapshots[snapshotIndex - 1] : null;
  for (const station of ['here', 'there'] as const) {
    if (!previous?.owed[station].readable || !snapshot.owed[station].readable) continue;
    const seen = (record.seens ?? []).some((x) => x.station === station && x.at > previous.at && x.at <= snapshot.at);
    for (const e of previous.owed[station].entries.filter((x) => x.kind === 'payment' && x.state === 'refused')) {
      if (seen || snapshot.owed[station].entries.some((x) => x.id === e.id)) continue;
      const shown = record.sights.some(
        (s) => s.station === station && s.step === snapshot.step && s.checkout?.invoiceNumber === e.invoiceNumber && [...(s.checkout?.errors ?? []), ...(s.checkout?.texts ?? [])].some((t) => t.includes(e.text) && saysNotRecorded(t)),
      );
      if (!shown) broken.push({ rule: 5, text: `${station}'s record let go of the refusal of ${e.text} on ${e.invoiceNumber} with no "Seen" pressed and no screen saying it` });
    }
  }
  broken.push(...closedBillRefusals(record, snapshotIndex), ...qrsNotKept(record, snapshotIndex), ...holdsLeft(record, snapshotIndex));
  const sight = [...record.sights].reverse().find((s) => s.station === 'here' && s.step === snapshot.step && s.at <= snapshot.at);
  if (!final) return broken;
  for (const q of snapshot.qrs.filter((x) => !x.provider && [...OPEN_QR, 'claimed'].includes(x.status))) {
    const maker = makerOf(record, q);
    const file = maker ? snapshot.owed[maker] : null;
    if (!maker || !file?.readable) continue;
    const kept = file.entries.some((e) => e.kind === 'qr' && e.upiId === q.id);
    const shown = maker === 'here' && sight?.checkout?.invoiceNumber === q.invoiceNumber;
    if (!kept && !shown) broken.push({ rule: 5, text: `QR ${q.id} of ${money(q.amountMinor)} on ${q.invoiceNumber} is live at the main PC, and the record of the station that made it (${maker}) does not keep it` });
  }
  for (const station of ['here', 'there'] as const) {
    const file = snapshot.owed[station];
    if (!file.readable) {
      broken.push({ rule: 5, text: `${station}'s record cannot be read after settling` });
      continue;
    }
    const last = [...record.sights].reverse().find((s) => s.station === station);
    const said = last ? [...last.notices.map((text) => ({ text, inItsCheckout: false })), ...(last.checkout ? [...last.checkout.texts, ...last.checkout.errors].map((text) => ({ text, inItsCheckout: true })) : [])] : [];
    // A text says an entry when it names its bill (by number, or in that bill's checkout) and what it holds.
    const sayingBill = (invoiceNumber: string) => said.filter(({ text, inItsCheckout }) => (invoicesIn(text).length > 0 ? invoicesIn(text).includes(invoiceNumber) : inItsCheckout && last?.checkout?.invoiceNumber === invoiceNumber));
    for (const e of file.entries) {
      const name = `${station}'s record keeps ${e.id}`;
      if (e.kind === 'payment' && e.state !== 'refused') broken.push({ rule: 5, text: `${name}: ${e.text} on ${e.invoiceNumber}, still not known after settling` });
      else if (e.kind === 'payment' && !sayingBill(e.invoiceNumber).some(({ text }) => text.includes(e.text) && saysNotRecorded(text))) broken.push({ rule: 5, text: `${name}: a refusal of ${e.text} on ${e.invoiceNumber} that no screen says` });
      else if (e.kind === 'qr' && e.state === 'live') {
        const q = snapshot.qrs.find((x) => x.id === e.upiId);
        if (!q || ![...OPEN_QR, 'claimed'].includes(q.status)) broken.push({ rule: 5, text: `${name}: a QR that is ${q?.status ?? 'gone'} at the main PC` });
      } else if (e.kind === 'return' && !sayingBill(e.invoiceNumber).some(({ text }) => /[Rr]eturn/.test(text) && text.includes(money(e.amountMinor)))) {
        broken.push({ rule: 5, text: `${name}: ${money(e.amountMinor)} to give back that no screen says` });
      }
    }
  }
  return broken;
}

/** The reason a station gives the main PC when it cancels a QR it made and could not keep. */
const NOT_KEPT_REASON = 'This station could not keep it in its record';
/** How long a station may take to note what it learns right after a refusal (a read of the bill, a write). */
const NOTE_MS = 3000;

/** Whether a station's record could not be read or written at some moment of a span. */
const recordDamaged = (record: TrialRecord, station: StationName, from: number, to: number) =>
  record.recordFaults.some((f) => f.station === station && f.state !== 'nearlyFull' && f.from <= to && (f.to === null || f.to >= from));

/**
 * A refusal on a bill that takes no more payments (paid before the refusal
 * came) asks only to give the money back: the record keeps it so once the
 * station has read the bill, never as one to take again.
 */
function closedBillRefusals(record: TrialRecord, index: number): Broken[] {
  const snapshot = record.snapshots[index];
  const broken: Broken[] = [];
  for (const station of ['here', 'there'] as const) {
    for (const e of snapshot.owed[station].entries.filter((x) => x.kind === 'payment' && x.state === 'refused' && !x.billClosed)) {
      const refusedAt = record.payAnswers.filter((a) => a.station === station && a.requestId === e.requestId && REFUSED.includes(a.status) && a.at <= snapshot.at).at(-1)?.at;
      if (refusedAt === undefined || snapshot.at - refusedAt < NOTE_MS) continue;
      // Paid when its last payment came: before the refusal.
      const bill = snapshot.bills.find((b) => b.id === e.billId);
      const paid = bill && bill.status !== 'unpaid' && bill.status !== 'void' ? bill.payments.filter((x) => x.kind === 'payment').map((x) => Date.parse(x.at)) : [];
      const paidAt = paid.length ? Math.max(...paid) : Infinity;
      if (!bill || !(paidAt < refusedAt)) continue;
      // A read of the bill cut, or a record that could not be written, leaves both ways said.
      if (recordDamaged(record, station, refusedAt, snapshot.at) || record.faults.some((f) => f.route === 'billRead' && f.from <= snapshot.at && (f.to === null || f.to >= refusedAt))) continue;
      broken.push({ rule: 5, text: `${station}'s record keeps the refusal of ${e.text} on ${e.invoiceNumber} as one to take again; the bill was ${bill.status} before it was refused` });
    }
  }
  return broken;
}

/** A QR is asked for only once the record has room to keep it: none made by a station is cancelled at once for want of room. */
function qrsNotKept(record: TrialRecord, index: number): Broken[] {
  const snapshot = record.snapshots[index];
  const before = index > 0 ? record.snapshots[index - 1] : null;
  const broken: Broken[] = [];
  for (const q of snapshot.qrs.filter((x) => x.closeReason === NOT_KEPT_REASON && !before?.qrs.some((y) => y.id === x.id && y.closeReason === NOT_KEPT_REASON))) {
    const maker = makerOf(record, q);
    const made = Date.parse(q.createdAt);
    if (!maker || recordDamaged(record, maker, made - 5000, made + 5000)) continue;
    broken.push({ rule: 5, text: `QR ${q.id} of ${money(q.amountMinor)} on ${q.invoiceNumber} was made for ${maker === 'here' ? 'this station' : 'the second station'} and cancelled at once: its record had no room to keep it` });
  }
  return broken;
}

/**
 * An owner or a manager can end the hold of another person's payment kept
 * at this station, whatever the state of its bill: one who looked for it
 * found "End this hold" while the record held that payment and no page of
 * the station was sending it.
 */
function holdsLeft(record: TrialRecord, index: number): Broken[] {
  const snapshot = record.snapshots[index];
  const before = index > 0 ? record.snapshots[index - 1] : null;
  const broken: Broken[] = [];
  for (const h of record.holdsLeft.filter((x) => x.step === snapshot.step && before)) {
    const kept = before!.owed.here.entries.find(
      (e) =>
        e.kind === 'payment' &&
        e.state !== 'refused' &&
        e.invoiceNumber === h.invoiceNumber &&
        e.by?.id !== STAFF[h.by].id &&
        record.pageLoads.some((l) => l.station === 'here' && l.at > Date.parse(e.at) && l.at < h.at),
    );
    if (kept) broken.push({ rule: 5, text: `${h.by} found no "End this hold" on ${h.invoiceNumber}, which this station holds for ${kept.by?.name}'s ${kept.text}` });
  }
  return broken;
}

// ---- Rule 6 ----

/**
 * Nothing is shown as done that the main PC does not hold (a settled bill, a
 * payment said recorded, a delivery charge changed), and no "not recorded"
 * is said of a payment that is recorded.
 */
export function rule6(record: TrialRecord, snapshotIndex: number, final: boolean): Broken[] {
  const snapshot = record.snapshots[snapshotIndex];
  const broken: Broken[] = [];
  const sights = record.sights.filter((s) => s.step === snapshot.step && s.at <= snapshot.at);
  for (const sight of sights) {
    const c = sight.checkout;
    if (c?.invoiceNumber && /^Paid · /.test(c.title)) {
      const bill = snapshot.bills.find((b) => b.invoiceNumber === c.invoiceNumber);
      if (bill && bill.status === 'unpaid') broken.push({ rule: 6, text: `the checkout shows ${c.invoiceNumber} paid; the main PC holds it unpaid with ${money(bill.dueMinor)} due` });
    }
    // A gateway's payment said confirmed is on its bill at the main PC.
    const confirmed = c?.invoiceNumber ? c.texts.map((t) => /Last (.+?) payment confirmed \((₹[\d,]+\.\d\d), Ref (\S+?)\)/.exec(t)).find((m) => m !== null) : null;
    if (c?.invoiceNumber && confirmed) {
      const bill = snapshot.bills.find((b) => b.invoiceNumber === c.invoiceNumber);
      const held = bill?.payments.some((x) => x.kind === 'payment' && x.reference === confirmed[3]);
      if (bill && !held) broken.push({ rule: 6, text: `the checkout says ${confirmed[1]}'s payment of ${confirmed[2]} (Ref ${confirmed[3]}) was confirmed; ${c.invoiceNumber} at the main PC holds no such payment` });
    }
  }
  // A press names what it sends: the amount on its button is the amount sent.
  for (const p of record.presses.filter((x) => (final || x.step === snapshot.step) && x.label)) {
    const named = /₹[\d,]+\.\d\d/.exec(p.label!)?.[0];
    if (named && named !== money(p.amountMinor)) broken.push({ rule: 6, text: `press ${p.id} (step ${p.step + 1}, ${p.by}) on "${p.label}" sent ${p.text}` });
  }
  for (const charge of record.charges.filter((x) => x.step === snapshot.step && x.done && x.heldMinor !== null && x.heldMinor !== x.amountMinor)) {
    broken.push({ rule: 6, text: `the delivery charge dialog closed as done for ${money(charge.amountMinor)}; the main PC holds ${money(charge.heldMinor!)}` });
  }
  if (!final) return broken;
  for (const p of record.presses) {
    if (paymentsOf(record, p, snapshot.bills).length === 0) continue;
    // Another press with the same words on the same bill that is not recorded may be the one meant.
    const twin = record.presses.some((q) => q !== p && q.billId === p.billId && q.text === p.text && paymentsOf(record, q, snapshot.bills).length === 0);
    if (twin) continue;
    const said = toldOf(record, p, true).find((t) => t.word === 'notRecorded');
    if (said) broken.push({ rule: 6, text: `press ${p.id}: ${p.text} on ${p.invoiceNumber} is recorded, but step ${said.sight.step + 1} said: "${said.text}"` });
  }
  for (const { text, sight } of (['here', 'there'] as const).flatMap((s) => textsAfter(record, s, record.startedAt))) {
    const m = /(₹[\d,]+\.\d\d [A-Za-z ]+?) is recorded\./.exec(text);
    if (!m) continue;
    const invoice = /Bill (\S+\/\S+):/.exec(text)?.[1] ?? sight.checkout?.invoiceNumber;
    const presses = record.presses.filter((p) => p.text === m[1] && (!invoice || p.invoiceNumber === invoice));
    if (presses.length > 0 && presses.every((p) => paymentsOf(record, p, snapshot.bills).length === 0)) {
      broken.push({ rule: 6, text: `step ${sight.step + 1} said "${text.trim()}"; the main PC holds no such payment` });
    }
  }
  return broken;
}

/**
 * Rule 7 for a QR asked for here: one the main PC made is never said failed
 * without "may have been made" (a QR nobody knows of asks money nobody watches).
 */
export function qrAsksRule7(record: TrialRecord, snapshot: Snapshot): Broken[] {
  const broken: Broken[] = [];
  for (const said of (record.qrAsksSaid ?? []).filter((x) => writeWord(x.text) === 'failed')) {
    // "The QR was cancelled at once" says it was made: of one cancelled, that is so.
    const made = snapshot.qrs.filter(
      (q) =>
        q.invoiceNumber === said.invoiceNumber &&
        makerOf(record, q) === 'here' &&
        Date.parse(q.createdAt) >= said.askedAt - 1000 &&
        Date.parse(q.createdAt) <= said.at &&
        !(q.status === 'cancelled' && /cancelled at once/.test(said.text)),
    );
    for (const q of made) broken.push({ rule: 7, text: `a UPI QR asked for on ${said.invoiceNumber} was said not made ("${said.text}"); the main PC made QR ${q.id} of ${money(q.amountMinor)}` });
  }
  return broken;
}

/** The rules that must hold after every step. */
export function during(record: TrialRecord, snapshotIndex: number): Broken[] {
  const snapshot = record.snapshots[snapshotIndex];
  return [...rule2(record, snapshot, false), ...rule3(record, snapshotIndex), ...rule4(record, snapshot), ...rule5(record, snapshotIndex, false), ...rule6(record, snapshotIndex, false), ...rule7(record, snapshotIndex, false), ...qrAsksRule7(record, snapshot)];
}

/** All seven, once the history has settled (the last snapshot). */
export function atEnd(record: TrialRecord): Broken[] {
  const index = record.snapshots.length - 1;
  const last = record.snapshots[index];
  return [...rule1(record, last), ...rule2(record, last, true), ...rule3(record, index), ...rule4(record, last), ...rule5(record, index, true), ...rule6(record, index, true), ...rule7(record, index, true), ...qrAsksRule7(record, last)];
}
