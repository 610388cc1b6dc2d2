// Rule 7, over what a trial recorded of the other writes (lib/trial/writes.ts):
// every write the screen shows as done is held by the main PC as typed; none
// is held twice; none the main PC holds is said failed without "may have";
// food for a table is on that table's order.

import { money, type AppPress, type NewRecordPress, type WhatsAppSend, type SeatPress, type SharePress, type KitchenPress, type ShiftOpenPress, type OtherWrite, type RiderPress, type Snapshot, type TrialRecord, type WriteIntent, type WriteShown } from './record.ts';
import { LOWERED_DISH, STAFF, TABLES, TABLE_DISH, type WriteKind } from './steps.ts';

export interface Broken7 {
  rule: 7;
  text: string;
}

/** What a text after a press says: that it may have been made (no answer), else a failure. */
export const writeWord = (text: string): WriteShown =>
  /may have|may or may not|not known whether|No answer came back|being checked|Checking|is being sent again/i.test(text) ? 'mayHave' : 'failed';

/** Writes the main PC keeps a record of each time (counted); the others set a state. */
const COUNTED: readonly WriteKind[] = ['refund', 'cashIn', 'cashOut', 'printKot', 'printBill', 'tableDish'];

const bothMerged = (s: Snapshot) => s.groups.some((g) => g.orderIds.includes(TABLES.T2) && g.orderIds.includes(TABLES.T9));

/** The shifts a person had open from a moment on. */
const shiftsOf = (s: Snapshot, by: WriteIntent['by'], from: number) =>
  s.shifts.filter((x) => x.staffId === STAFF[by].id && (x.closedAt === null || Date.parse(x.closedAt) >= from));

/** Units of the dish on an order. */
const unitsOn = (o: Snapshot['orders'][number] | undefined) =>
  (o?.lines ?? []).filter((l) => l.itemName === TABLE_DISH && l.status !== 'cancelled').reduce((sum, l) => sum + l.quantity, 0);

/** Units of the dish on open orders at a table. */
function dishUnits(s: Snapshot, table: string): number {
  return s.orders.filter((o) => o.status === 'open' && o.tableName === table).reduce((sum, o) => sum + unitsOn(o), 0);
}

/**
 * Units of the dish that came onto open orders standing at another table
 * than `table` between two snapshots, order by order: what a press for that
 * table put elsewhere. An order moved meanwhile brings no new units, and a
 * dish pressed for another table is judged by its own press.
 */
function dishAddedElsewhere(before: Snapshot, after: Snapshot, table: string): number {
  return after.orders
    .filter((o) => o.status === 'open' && o.tableName !== table)
    .reduce((sum, o) => sum + Math.max(0, unitsOn(o) - unitsOn(before.orders.find((b) => b.id === o.id))), 0);
}

/** The snapshot taken before a step began (the last one of the step before). */
const beforeStep = (record: TrialRecord, step: number) => [...record.snapshots].reverse().find((s) => s.step < step);

/** What stays of T2's lowered dish: its units less those the kitchen is asked to take off. */
export function standing(s: Snapshot): number {
  const order = s.orders.find((o) => o.id === TABLES.T2);
  if (!order) return 0;
  const lines = order.lines.filter((l) => l.itemName === LOWERED_DISH && l.status !== 'cancelled');
  const asked = (order.changes ?? []).filter((c) => c.status === 'pending' && lines.some((l) => l.id === c.lineId)).reduce((sum, c) => sum + c.quantity, 0);
  return lines.reduce((sum, l) => sum + l.quantity, 0) - asked;
}

/** A count of what a counted write leaves at the main PC, or 1/0 for whether a state write's state is held. */
function measure(intent: WriteIntent, s: Snapshot, from: number): number {
  const { target, typed } = intent;
  const order = s.orders.find((o) => o.id === target);
  const bill = s.bills.find((b) => b.id === target);
  switch (intent.kind) {
    case 'switchType':
      return order?.orderType === typed ? 1 : 0;
    case 'moveTable':
      return order?.tableName === typed ? 1 : 0;
    case 'refund': {
      // No shift open is only warned of in the dialog ("Open your shift first…"): the refund is sent, and the main PC records it on the bill alone.
      const asTyped = (p: { kind: string; amountMinor: number; methodName: string }) => p.kind === 'refund' && p.amountMinor === typed && p.methodName === 'Cash';
      const onShifts = shiftsOf(s, intent.by, from)
        .flatMap((x) => x.payments ?? [])
        .filter((p) => p.billId === target && asTyped(p)).length;
      const noShift = (bill?.payments ?? []).filter((p) => p.shiftId === null && p.byId === STAFF[intent.by].id && asTyped(p)).length;
      return onShifts + noShift;
    }
    case 'cashIn':
    case 'cashOut':
      return shiftsOf(s, intent.by, from)
        .flatMap((x) => x.cashMoves ?? [])
        .filter((m) => m.kind === (intent.kind === 'cashIn' ? 'in' : 'out') && m.reason === typed).length;
    case 'closeShift': {
      const shift = s.shifts.find((x) => x.id === target);
      return shift?.closedAt && shift.countedCashMinor === typed ? 1 : 0;
    }
    case 'printKot':
    case 'printBill':
      return (s.printJobs ?? []).filter((j) => j.billId === target && j.kind === (intent.kind === 'printKot' ? 'kot' : 'bill') && j.byId === STAFF[intent.by].id).length;
    case 'lineQty':
      return standing(s) === typed ? 1 : 0;
    case 'voidLine':
      return order?.lines.some((l) => l.id === typed && l.status === 'cancelled') ? 1 : 0;
    case 'discount':
      return (bill?.discountMinor ?? 0) > 0 ? 1 : 0;
    case 'voidBill':
      return bill?.status === 'void' ? 1 : 0;
    case 'merge':
      return bothMerged(s) ? 1 : 0;
    case 'unmerge':
      return bothMerged(s) ? 0 : 1;
    case 'tableDish':
      return dishUnits(s, target);
  }
}

/** The other till's writes that were made while the intent was being pressed, of the same kind and target. */
const othersDuring = (record: TrialRecord, intent: WriteIntent, until: number): OtherWrite[] =>
  record.otherWrites.filter((o) => o.ok && o.kind === intent.kind && o.target === intent.target && o.at >= (intent.presses[0]?.at ?? 0) - 1 && o.at <= until);

/**
 * What of the intent the main PC holds now: for a counted write, the records
 * made since before its first press that no write of the other till (by the
 * same person, into the same drawer) explains; for a state, 1 when it holds
 * what was typed and the state was not so before, and no write of the other
 * till put it so.
 */
export function heldNow(record: TrialRecord, intent: WriteIntent, s: Snapshot): number {
  const before = record.snapshots[Math.max(0, intent.from)] ?? s;
  const from = before.at;
  const now = measure(intent, s, from);
  const then = measure(intent, before, from);
  const others = othersDuring(record, intent, s.at);
  if (COUNTED.includes(intent.kind)) {
    const explained = others.filter((o) => o.by === intent.by || intent.kind === 'printKot' || intent.kind === 'printBill').length;
    return Math.max(0, now - then - explained);
  }
  return now === 1 && then === 0 && others.every((o) => o.typed !== intent.typed) && !laterOwn(record, intent, s.at) ? 1 : 0;
}

/** A later write of this station's, of the same kind and target, that may have made the state: the state is judged by it. */
const laterOwn = (record: TrialRecord, intent: WriteIntent, until: number) => {
  const last = intent.presses.at(-1)?.at ?? 0;
  return record.writes.some(
    (w) => w.id !== intent.id && w.kind === intent.kind && w.target === intent.target && (w.typed === intent.typed || intent.kind === 'discount') && w.presses.some((p) => p.at > last && p.at <= until && (p.shown === 'done' || p.shown === 'mayHave')),
  );
};

const named = (intent: WriteIntent) => `write ${intent.id} (${intent.kind} by ${intent.by}, typed ${intent.typed})`;

/** The snapshot taken after a step (the last one of it). */
const afterStep = (record: TrialRecord, step: number) => [...record.snapshots].reverse().find((s) => s.step === step);

/** Rule 7 after a step (`final`: once the history has settled, over every write). */
export function rule7(record: TrialRecord, snapshotIndex: number, final: boolean): Broken7[] {
  const snapshot = record.snapshots[snapshotIndex];
  const broken: Broken7[] = [];
  for (const intent of record.writes) {
    const last = intent.presses.at(-1);
    if (!last) continue;
    const pressedNow = intent.presses.filter((p) => p.step === snapshot.step);
    // Shown done: held as typed right after.
    for (const p of pressedNow.filter((x) => x.shown === 'done')) {
      const s = afterStep(record, p.step) ?? snapshot;
      const holds = COUNTED.includes(intent.kind) ? heldNow(record, intent, s) > 0 : measure(intent, s, (record.snapshots[intent.from] ?? s).at) === 1;
      if (!holds) {
        broken.push({ rule: 7, text: `${named(intent)}: the screen showed it done at step ${p.step + 1}; the main PC does not hold it` });
      }
    }
    if (!final && pressedNow.length === 0 && !COUNTED.includes(intent.kind) && intent.kind !== 'lineQty') continue;
    const held = heldNow(record, intent, snapshot);
    // Held twice.
    if (COUNTED.includes(intent.kind) && intent.kind !== 'tableDish' && held > 1) {
      broken.push({ rule: 7, text: `${named(intent)}: pressed once, the main PC holds it ${held} times` });
    }
    // Said failed while the main PC holds it, without saying it may have been made.
    if ((final || pressedNow.includes(last)) && last.shown === 'failed' && held > 0) {
      broken.push({ rule: 7, text: `${named(intent)}: the screen said "${last.text}" at step ${last.step + 1}; the main PC holds it` });
    }
    // Food for a table is on that table's order: what each step that pressed for it added, judged as that step left it.
    if (intent.kind === 'tableDish') {
      for (const step of new Set((final ? intent.presses : pressedNow).map((p) => p.step))) {
        const before = beforeStep(record, step);
        const after = afterStep(record, step);
        if (!before || !after || after.at > snapshot.at) continue;
        const elsewhere = dishAddedElsewhere(before, after, intent.target);
        if (elsewhere > 0) broken.push({ rule: 7, text: `${TABLE_DISH} pressed for ${intent.target} (write ${intent.id}, step ${step + 1}) is on another table's order` });
      }
    }
  }
  // The same wanted quantity is never asked of the kitchen twice: what stays is never below the least typed (less what the other till took off).
  const lowering = record.writes.filter((w) => w.kind === 'lineQty' && w.presses.some((p) => p.shown !== 'none'));
  if (lowering.length > 0) {
    const lowered = record.otherWrites.filter((o) => o.ok && o.kind === 'lineQty' && o.at <= snapshot.at).length;
    const least = Math.min(...lowering.map((w) => Number(w.typed)));
    const stays = standing(snapshot);
    if (stays < least - lowered) broken.push({ rule: 7, text: `${LOWERED_DISH} of T2: ${least} wanted at the least${lowered ? ` (${lowered} taken off at the other till)` : ''}, ${stays} stays once the kitchen does what it was asked` });
  }
  broken.push(...riderRule((record.riders ?? []).filter((r) => final || r.step === snapshot.step)));
  broken.push(...appRule((record.apps ?? []).filter((a) => final || a.step === snapshot.step)));
  broken.push(...shiftOpenRule((record.shiftOpens ?? []).filter((s) => final || s.step === snapshot.step)));
  broken.push(...newRecordRule((record.newRecords ?? []).filter((r) => final || r.step === snapshot.step)));
  broken.push(...whatsAppRule((record.whatsApps ?? []).filter((w) => final || w.step === snapshot.step)));
  broken.push(...seatRule((record.seats ?? []).filter((s) => final || s.step === snapshot.step)));
  broken.push(...shareRule((record.shares ?? []).filter((s) => final || s.step === snapshot.step)));
  broken.push(...kitchenRule((record.kitchens ?? []).filter((k) => final || k.step === snapshot.step)));
  return broken;
}

/**
 * Rule 7 for a delivery person's cash: what he held before a step and the
 * cash deliveries of his during it, less what he holds after it, was
 * counted by someone: received at the other till as it read it, confirmed
 * here and shown done, or told here with the amount to count. Cash cleared
 * that nobody counted is money nobody knows of.
 */
export function riderRule(riders: readonly RiderPress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const r of riders) {
    const cleared = r.beforeMinor + r.deliveredMinor.reduce((a, b) => a + b, 0) - r.afterMinor;
    const counted = r.counted.reduce((a, c) => a + c.amountMinor, 0);
    if (cleared > counted) {
      const how = r.counted.map((c) => `${c.by} ${c.how} (${money(c.amountMinor)})`).join('; ') || 'nothing counted';
      broken.push({ rule: 7, text: `Received for Ramesh at step ${r.step + 1} cleared ${money(cleared)} of his cash, ${money(cleared - counted)} of it counted by nobody: ${how}; the screen said "${r.text}"` });
    }
  }
  return broken;
}

/**
 * Rule 7 for an app order accepted with Ramesh: its presser is told what the
 * order holds. Said nothing (done) only when it is accepted with Ramesh;
 * accepted with another delivery person, the words name him.
 */
export function appRule(apps: readonly AppPress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const a of apps) {
    if (a.text === null) continue;
    const withRamesh = a.status !== 'received' && a.personId === 'rider-1';
    const said = a.text ? `the screen said "${a.text}"` : 'nothing was said';
    const holds = a.personName ? `accepted with ${a.personName}` : a.status;
    if (!a.text && !withRamesh) broken.push({ rule: 7, text: `app order #${a.number} accepted with Ramesh at step ${a.step + 1}: ${said}, as if done, and it is ${holds}` });
    else if (a.text && !withRamesh && a.personName && !a.text.includes(a.personName))
      broken.push({ rule: 7, text: `app order #${a.number} accepted with Ramesh at step ${a.step + 1}: ${said}, not that it is ${holds}` });
  }
  return broken;
}

/**
 * Rule 7 for "Open shift": one shift of the presser open at the main PC; the
 * screen said opened (nothing left said) only when it holds the cash she
 * typed; "already open" names the cash it holds; a plain failure is never
 * said of a shift her press opened.
 */
export function shiftOpenRule(presses: readonly ShiftOpenPress[], otherMinor = 50000): Broken7[] {
  const broken: Broken7[] = [];
  for (const p of presses) {
    if (p.text === null) continue;
    const at = `the shift of ${p.who} opened with ${money(p.typedMinor)} at step ${p.step + 1}`;
    const said = p.text ? `the screen said "${p.text}"` : 'it was shown opened';
    const holds = p.openMinor.length ? p.openMinor.map((m) => `open with ${money(m)}`).join(' and ') : 'none open';
    if (p.openMinor.length > 1) broken.push({ rule: 7, text: `${at}: ${p.openMinor.length} shifts of hers are open (${holds})` });
    else if (!p.text && p.openMinor[0] !== p.typedMinor) broken.push({ rule: 7, text: `${at}: ${said}, and the main PC holds ${holds}` });
    else if (/already open/.test(p.text) && (p.openMinor.length === 0 || !p.text.includes(money(p.openMinor[0]))))
      broken.push({ rule: 7, text: `${at}: ${said}, and the main PC holds ${holds}` });
    else if (p.text && !/already open|may have/.test(p.text) && p.openMinor[0] === p.typedMinor && p.typedMinor !== otherMinor)
      broken.push({ rule: 7, text: `${at}: ${said}, a failure, and the main PC holds her shift ${holds}` });
  }
  return broken;
}

/** Said of a record not made: nothing sent, or a plain failure (a press again is what the cashier does next). */
export const saysNotMade = (text: string) => text !== '' && (/^Nothing was sent/.test(text) || !/Since you pressed|may have/.test(text));

/**
 * Rule 7 for a new customer saved or a party added to the waiting list,
 * writes that carry nothing of their own: from the records like the typed
 * one at the main PC, one press makes one at the most; a press shown done
 * (its dialog gone) made one, never only the other till's; one said failed
 * or not sent made none; "Since you pressed: …" lists no more records than
 * are there and every one this press made. "…may have…" alone is not known,
 * and holds whatever is there.
 */
export function newRecordRule(records: readonly NewRecordPress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const r of records) {
    let before = 0;
    for (const [i, p] of r.presses.entries()) {
      if (p.text === null) break;
      const made = p.own - before;
      before = p.own;
      const at = `${r.what === 'customer' ? 'the customer' : 'the waiting-list party'} ${r.label} at step ${r.step + 1}${i > 0 ? `, pressed again` : ''}`;
      const said = p.text ? `the screen said "${p.text}"` : `it was shown ${r.what === 'customer' ? 'saved' : 'added'}`;
      const listed = p.text.split(r.label).length - 1;
      if (made > 1) broken.push({ rule: 7, text: `${at}: one press made ${made} records` });
      else if (p.text === '' && made === 0)
        broken.push({ rule: 7, text: `${at}: ${said}, and ${r.others ? "only the other till's same record is there: taken as this press's without saying so" : 'nothing of it is recorded'}` });
      else if (/Since you pressed/.test(p.text) && (listed < made || listed > p.own + r.others))
        broken.push({ rule: 7, text: `${at}: ${said}, listing ${listed}, and the main PC holds ${p.own} of this till${r.others ? ` and ${r.others} of the other` : ''}` });
      else if (saysNotMade(p.text) && made > 0) broken.push({ rule: 7, text: `${at}: ${said}, not made, and the main PC recorded it` });
    }
  }
  return broken;
}

/**
 * Rule 7 for a booking seated by a new order: one press, one order on its
 * table; said seated (nothing else said) only when the booking stands seated
 * by this press's order (or marked seated at the other till meanwhile),
 * never by the other till's order, never still booked; a plain
 * failure never said of a booking this press's order seated. Words that say
 * it may have been made are judged by those words alone.
 */
export function seatRule(seats: readonly SeatPress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const p of seats) {
    if (p.text === null) continue;
    const at = `T11's booking seated by a new order at step ${p.step + 1}`;
    const said = p.text ? `the screen said "${p.text}"` : 'it was shown seated';
    const ours = p.seatedWith !== null && p.orders.includes(p.seatedWith);
    const holds = p.status !== 'seated' ? `the booking is ${p.status}` : ours ? 'the booking is seated by its order' : p.seatedWith ? `the booking is seated by order ${p.seatedWith}${p.seatedWith === p.otherOrder ? ", the other till's" : ''}` : 'the booking is seated by no order';
    if (p.orders.length > 1) broken.push({ rule: 7, text: `${at}: pressed once, ${p.orders.length} orders made on ${p.table} (${p.orders.join(', ')})` });
    // Marked seated at the other till (by no order) stands as asked: the bookings read back cannot tell who marked it.
    if (!p.text && !ours && !(p.status === 'seated' && p.seatedWith === null && p.other !== null)) broken.push({ rule: 7, text: `${at}: ${said}, and ${holds}` });
    else if (p.text && writeWord(p.text) === 'failed' && ours) broken.push({ rule: 7, text: `${at}: ${said}, a failure, and ${holds}` });
  }
  return broken;
}

/**
 * Rule 7 for "Send bill" on WhatsApp: a press queues at most one message, and
 * the customer gets one from a send however often it was pressed. Said sent
 * (nothing said): this press's message is there, not only the other till's;
 * a plain failure, or "Nothing was sent": none of this press's is there;
 * "Since you pressed: a message … was queued": one to the number is new since
 * the press, by it or the other till; "may have been sent": either.
 */
export function whatsAppRule(sends: readonly WhatsAppSend[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const w of sends) {
    const theirs = new Set(w.other?.ids ?? []);
    let total = 0;
    w.presses.forEach((p, i) => {
      const at = `the bill ${w.invoiceNumber} sent on WhatsApp to ${w.phone} at step ${w.step + 1}${w.presses.length > 1 ? ` (press ${i + 1})` : ''}`;
      const fresh = p.after.filter((id) => !p.before.includes(id));
      const mine = fresh.filter((id) => !theirs.has(id)).length;
      total += mine;
      if (mine > 1) broken.push({ rule: 7, text: `${at}: one press, ${mine} messages queued` });
      if (p.text === null) return;
      const said = p.text ? `the screen said "${p.text}"` : 'it was shown sent';
      if (!p.text && mine === 0)
        broken.push({ rule: 7, text: `${at}: ${said}, and none of this press's messages is there${fresh.length ? ` (only the other till's: ${fresh.join(', ')})` : ''}` });
      else if (/^No answer came back: the main PC may have recorded this\. Since you pressed: a message of this bill/.test(p.text) && fresh.length === 0)
        broken.push({ rule: 7, text: `${at}: ${said}, and no message to the number is new since the press` });
      else if (p.text && writeWord(p.text) === 'failed' && mine > 0) broken.push({ rule: 7, text: `${at}: ${said}, a failure, and the main PC queued this press's message` });
    });
    const r = w.retry;
    if (r && r.text !== null) {
      const at = `"Try again" on the undelivered message ${r.id} of ${w.invoiceNumber} at step ${w.step + 1}`;
      if (!r.text && r.status === 'failed') broken.push({ rule: 7, text: `${at}: nothing was said, as if done, and it is still failed` });
      else if (r.text && writeWord(r.text) === 'failed' && r.status !== 'failed' && r.other !== 'tried again')
        broken.push({ rule: 7, text: `${at}: the screen said "${r.text}", a failure, and the main PC tried it again (${r.status})` });
    }
    if (total > 1) broken.push({ rule: 7, text: `the bill ${w.invoiceNumber} sent on WhatsApp to ${w.phone} at step ${w.step + 1}: the customer gets ${total} messages from it` });
  }
  return broken;
}

/**
 * Rule 7 for "Share Table": one table of the typed name at the main PC; said
 * shared (the dialog closed, nothing said) only when one stands that was not
 * there at the press and is not the other till's; a plain failure never said
 * while one stands that this press made; words that say what is new since
 * the press name the table made.
 */
export function shareRule(shares: readonly SharePress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const p of shares) {
    if (p.text === null) continue;
    const at = `${p.name} shared at step ${p.step + 1}`;
    const said = p.text ? `the screen said "${p.text}"` : 'it was shown shared';
    const made = p.after.filter((id) => !p.before.includes(id));
    const ours = made.filter((id) => id !== p.otherTable);
    const holds = made.length === 0 ? `no ${p.name} was made` : ours.length === 0 ? `the ${p.name} made is the other till's` : `${p.name} was made`;
    if (p.after.length > 1) broken.push({ rule: 7, text: `${at}: ${p.after.length} tables named ${p.name} stand (${p.after.join(', ')})` });
    if (!p.text && ours.length === 0) broken.push({ rule: 7, text: `${at}: ${said}, and ${holds}` });
    else if (p.text && writeWord(p.text) === 'failed' && ours.length > 0) broken.push({ rule: 7, text: `${at}: ${said}, a failure, and ${holds}` });
    else if (p.text && /Since you pressed/.test(p.text) && made.length > 0 && !p.text.includes(p.name)) broken.push({ rule: 7, text: `${at}: ${said}, not naming the ${p.name} made` });
  }
  return broken;
}

const KITCHEN_RANK: Record<string, number> = { sent: 0, preparing: 1, ready: 2, served: 3 };

/**
 * Rule 7 for a press at a kitchen screen, from what the main PC holds after
 * it: said done (nothing said), the dish stands at the step asked or past it,
 * or the decision asked is the one held; said failed (not "may have"), the
 * step or decision is not held unless another kitchen screen made it; a
 * decision said made first at another screen names the one held; and the
 * order's money follows the decision held: stopped, the dish's amount is off
 * it, else it stays.
 */
export function kitchenRule(presses: readonly KitchenPress[]): Broken7[] {
  const broken: Broken7[] = [];
  for (const k of presses) {
    const at = `${k.action === 'line' ? 'the dish tapped on to' : k.action === 'ticket' ? 'the ticket moved on to' : 'the cancel request'} ${k.asked} at a kitchen screen at step ${k.step + 1}`;
    const decision = k.action === 'accept' || k.action === 'reject';
    const holds = decision ? k.held === k.asked : (KITCHEN_RANK[k.held] ?? -1) >= KITCHEN_RANK[k.asked];
    const byOther = k.other !== null && (decision ? k.other === k.held : (KITCHEN_RANK[k.other] ?? -1) >= KITCHEN_RANK[k.asked]);
    const said = k.text ? `the screen said "${k.text}"` : 'nothing was said, as if done';
    if (k.text !== null) {
      if (!k.text && !holds) broken.push({ rule: 7, text: `${at}: ${said}, and the main PC holds it ${k.held}` });
      else if (k.text && writeWord(k.text) === 'failed' && holds && !byOther) broken.push({ rule: 7, text: `${at}: ${said}, a failure, and the main PC holds it ${k.held}` });
      else if (decision && /answered this cancel request first/.test(k.text)) {
        const named = /is cancelled/.test(k.text) ? 'accepted' : /stays on the order/.test(k.text) ? 'rejected' : null;
        if (named !== k.held) broken.push({ rule: 7, text: `${at}: ${said}, and the main PC holds it ${k.held}` });
      }
    }
    if (k.money) {
      const { beforeMinor, dishMinor, afterMinor, dishLeft } = k.money;
      const stopped = k.held === 'accepted';
      const want = stopped ? beforeMinor - dishMinor : beforeMinor;
      if (afterMinor !== want || (stopped ? dishLeft !== 0 : dishLeft === 0))
        broken.push({ rule: 7, text: `${at}: the request is ${k.held}, ${dishLeft} of the dish left, and the order comes to ${money(afterMinor)} (${money(beforeMinor)} before, the dish ${money(dishMinor)})` });
    }
  }
  return broken;
}
