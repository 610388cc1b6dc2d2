/**
 * The order creation of this station whose answer was lost, kept in the
 * station's record from before it goes out until it is answered, so that a
 * reload or a restart does not forget it (a record that cannot keep it leaves
 * it to this page alone, and that is said when its answer is lost). It is settled
 * before any new creation from here: sent again with its own request id (the
 * main PC answers with the order it made, or makes it now, never a second
 * one), once by itself and then at the next press of any creation. The
 * order it made is read as it stands now: a press for the same order (same
 * type, table or box, platform, customer and what else was typed) opens it
 * with what was typed since put on it, while it still stands where it was
 * pressed for; a press for another order (another customer: nothing typed for
 * them is put on the earlier order), or one whose earlier order was moved or
 * closed since, is sent after it, and the earlier order is said as made.
 * Opening that order from a list settles it too.
 */
import { ApiError, errorText } from '../api/client';
import type { CreateOrderBody, Order } from '../api/contract/orders';
import { answerMayBeLost, checkingText, REPEAT_AFTER_MS } from '../api/lostAnswer';
import { newRequestId } from '../api/requestId';
import { setDeliveryPerson, setOrderCustomer } from '../customers/api';
import { creationEntryId, keptCreationOf, type CreationEntry } from '../owed/creations';
import type { OwedEntry } from '../owed/entries';
import { dropOwed, loadOwed, owedEntries, putOwedOnDisk } from '../owed/record';
import { signedIn } from '../owed/signedIn';
import { loadOrder } from './api';
import { patchPeople } from './people/api';
import type { PeoplePatch } from './people/rules';

export const CREATION_CHECKING = checkingText('the order may have been made');

export const CREATION_UNKNOWN =
  'No answer came back, also when it was sent again: the order may have been made. Pressing again checks it first; nothing new is made until it is known.';

/** Said where the check was said, once the same request sent again answered with the order. */
export const madeOnRepeatText = (order: Pick<Order, 'orderNumber'>) => `Order #${order.orderNumber} was made: sending the same request again showed it.`;

type Named = Pick<Order, 'orderNumber'> & Partial<Pick<Order, 'customerName'>>;

/** "Meera Iyer's order #1013" or "Order #1013". */
const orderWords = (order: Named) => (order.customerName?.trim() ? `${order.customerName.trim()}'s order #${order.orderNumber}` : `Order #${order.orderNumber}`);

export const earlierText = (order: Named) => `${orderWords(order)} was made: it was pressed earlier without an answer, and it stands as it was pressed. This press makes an order of its own.`;

const TYPE_WORDS: Record<string, string> = { dine_in: 'Dine-in', takeaway: 'Takeaway', delivery: 'Delivery' };

/** Where an order stands, as said after "it is": "a Dine-in order on table T3", "a Takeaway order in box P3", "closed". */
export function whereText(order: Pick<Order, 'status' | 'orderType' | 'tableName'>): string {
  if (order.status !== 'open') return order.status === 'cancelled' ? 'cancelled' : 'closed';
  const kind = `a ${TYPE_WORDS[order.orderType] ?? order.orderType} order`;
  if (!order.tableName) return kind;
  return `${kind} ${order.orderType === 'dine_in' ? 'on table' : 'in box'} ${order.tableName}`;
}

export const movedText = (order: Pick<Order, 'orderNumber' | 'status' | 'orderType' | 'tableName'>) =>
  `Order #${order.orderNumber}, pressed earlier without an answer, was made, but it no longer stands where it was pressed for: it is ${whereText(order)} now. This press makes an order of its own.`;

export const unreadText = (order: Pick<Order, 'orderNumber'>, why: string) =>
  `Order #${order.orderNumber}, pressed earlier without an answer, was made; where it stands now could not be read, so nothing new was made: ${why} Pressing again checks it again.`;

export const notPutText = (order: Pick<Order, 'orderNumber'>, why: string) =>
  `Order #${order.orderNumber}, pressed earlier without an answer, was made; what was typed since could not be put on it: ${why}`;

/** Said besides when the station's record could not keep the creation: only this page knows of it. */
export const NOT_KEPT_TEXT = "This station could not keep it in its record, so a reload or a restart forgets it: look for the order in the lists before you press again after one.";

const unknownText = (kept: boolean) => (kept ? CREATION_UNKNOWN : `${CREATION_UNKNOWN} ${NOT_KEPT_TEXT}`);

/** No answer told whether the creation was made: it stays this station's to settle. */
export class CreationUnknown extends Error {
  constructor(kept = true) {
    super(unknownText(kept));
    this.name = 'CreationUnknown';
  }
}

export interface CreationHooks {
  /** The answer was lost: the order may have been made, and it is being checked. */
  checking?: () => void;
  /** Something to tell about an earlier press's order. */
  note?: (text: string) => void;
  /** The dialog pressed in: pressed again there, what was typed since corrects that press. */
  dialog?: string;
}

export interface CreationCalls {
  send: (body: CreateOrderBody) => Promise<Order>;
  /** The order as the main PC holds it now: a repeat is answered with the order as it was made. */
  load: (id: string) => Promise<Order>;
  /** Puts what was typed since on the earlier press's order, given as the main PC holds it now. */
  apply: (order: Order, body: CreateOrderBody) => Promise<Order>;
  fresh: () => string;
  pauseMs: number;
  record: CreationRecord;
}

/** The station's record, where a creation is kept until it is settled. */
export interface CreationRecord {
  /** Resolves once the record was read, or could not be. */
  read: () => Promise<void>;
  entries: () => readonly OwedEntry[];
  /** Resolves once the entry is on this PC's disk. */
  put: (entry: CreationEntry) => Promise<void>;
  drop: (id: string) => Promise<void>;
}

// An entry that cannot be written is not held by the page either: it would be written later, when its creation is settled.
const stationRecord: CreationRecord = { read: loadOwed, entries: owedEntries, put: putOwedOnDisk, drop: dropOwed };

interface Pending {
  requestId: string;
  body: CreateOrderBody;
  /** On this PC's disk: a reload or a restart settles it too. */
  kept: boolean;
  dialog?: string;
}

// One per person (by their id): a creation is settled only in the session of whoever pressed it.
const pending = new Map<string, Pending>();
// Kept creations this page settled: one whose entry could not be dropped is not settled again.
const settled = new Set<string>();
// Creations from this page go one after another, so none starts while another is unsettled.
let queue: Promise<unknown> = Promise.resolve();

const me = () => signedIn()?.id ?? '';

const keptFor = (who: string, record: CreationRecord) => keptCreationOf(record.entries().filter((e) => !settled.has(e.id)), who);

/** The text to say while this station has a creation to settle for the person signed in, or null. */
export function unsettledText(record: CreationRecord = stationRecord): string | null {
  const here = pending.get(me());
  if (here) return unknownText(here.kept);
  return keptFor(me(), record) ? CREATION_UNKNOWN : null;
}

/** For tests: forgets every unsettled creation. */
export const forgetPending = () => {
  pending.clear();
  settled.clear();
};

/** The person's creation to settle: this page's, else one the record kept from before a reload or a restart. */
async function earlierOf(who: string, record: CreationRecord): Promise<Pending | null> {
  const here = pending.get(who);
  if (here) return here;
  await record.read().catch(() => undefined);
  const entry = keptFor(who, record);
  return entry ? { requestId: entry.requestId, body: { ...entry.body, requestId: '' }, kept: true } : null;
}

/** The creation is answered: nothing is left to settle, here or on disk. */
function settle(who: string, p: Pending, record: CreationRecord) {
  if (pending.get(who)?.requestId === p.requestId) pending.delete(who);
  const id = creationEntryId(p.requestId);
  settled.add(id);
  if (p.kept) void record.drop(id).catch(() => undefined);
}

/** Kept on disk before it goes out; a record that cannot keep it leaves it to this page. */
async function keep(who: string, p: Pending, record: CreationRecord): Promise<void> {
  const { requestId: _sent, ...body } = p.body;
  const entry: CreationEntry = { id: creationEntryId(p.requestId), kind: 'creation', requestId: p.requestId, body, by: { id: who, name: signedIn()?.name ?? '' }, at: new Date().toISOString() };
  p.kept = await record.put(entry).then(
    () => true,
    () => false,
  );
}

/** Whether the order still stands where its press asked for it: open, of that type, on that table or box, from that platform. */
export const standsAsPressed = (order: Order, body: CreateOrderBody) =>
  order.status === 'open' &&
  order.orderType === body.orderType &&
  (order.tableId ?? null) === (body.tableId ?? null) &&
  (order.platformId ?? null) === (body.platformId ?? null);

const words = (value: string | null | undefined) => (value ?? '').trim().replace(/\s+/gu, ' ').toLowerCase();
const digitsOf = (value: string | null | undefined) => (value ?? '').replace(/\D/gu, '');

/**
 * Whether two presses are for the same customer: the customer chosen from the book when both
 * have one, else the phone when both have one, else the name; a walk-in (nobody typed) only
 * matches a walk-in.
 */
export function sameCustomer(a: CreateOrderBody, b: CreateOrderBody): boolean {
  const named = (x: CreateOrderBody) => Boolean(x.customerId || digitsOf(x.customerPhone) || words(x.customerName));
  if (!named(a) || !named(b)) return !named(a) && !named(b);
  if (a.customerId && b.customerId) return a.customerId === b.customerId;
  const [pa, pb] = [digitsOf(a.customerPhone), digitsOf(b.customerPhone)];
  if (pa && pb) return pa === pb;
  if (pa || pb) return false;
  return words(a.customerName) === words(b.customerName);
}

/**
 * Whether a press asks for the same order as an earlier one: the same type, table or box and
 * platform, no dishes with either, the same customer, and the same address and delivery person.
 * Pressed again in the same dialog, the address and delivery person typed since are corrections
 * of that press and go onto its order; the customer never changes by it.
 */
export function sameCreation(a: CreateOrderBody, b: CreateOrderBody, sameDialog = false): boolean {
  const place =
    a.orderType === b.orderType &&
    (a.tableId ?? null) === (b.tableId ?? null) &&
    (a.platformId ?? null) === (b.platformId ?? null) &&
    !a.items?.length &&
    !b.items?.length;
  if (!place || !sameCustomer(a, b)) return false;
  // Nothing the earlier order could be given afterwards may differ.
  const fixed = (x: CreateOrderBody) => [words(x.platformOrderNo), x.source ?? 'direct', words(x.notes), x.priceTypeId ?? null];
  if (JSON.stringify(fixed(a)) !== JSON.stringify(fixed(b))) return false;
  if (sameDialog) return true;
  // The name of the same customer is corrected; a table's party's guests go onto its order.
  const typed = (x: CreateOrderBody) => [words(x.deliveryAddress), x.deliveryPersonId ?? null];
  return JSON.stringify(typed(a)) === JSON.stringify(typed(b));
}

const text = (value: string | null | undefined) => (value ?? '').trim();
const sentenceOf = (value: string) => (/[.!?…]$/u.test(value.trim()) ? value.trim() : `${value.trim()}.`);
const madeText = (order: Named) => `${orderWords(order)} was made: it was pressed earlier without an answer.`;

/** What a press typed that the order does not hold: the people's fields, as a patch (null when nothing). */
export function peopleChanges(order: Order, body: CreateOrderBody): PeoplePatch | null {
  const patch: PeoplePatch = { expectedVersion: order.version };
  let changed = false;
  const fields = ['customerName', 'customerPhone', ...(order.orderType === 'delivery' ? ['deliveryAddress' as const] : [])] as const;
  for (const field of fields) {
    const typed = body[field];
    if (typed === undefined || typed === null || text(typed) === text(order[field])) continue;
    patch[field] = text(typed);
    changed = true;
  }
  if (body.guests !== undefined && body.guests !== null && body.guests !== order.guests) {
    patch.guests = body.guests;
    changed = true;
  }
  return changed ? patch : null;
}

/** Puts what a press typed on the order the main PC made for an earlier press, as it stands now. */
export async function applyTyped(now: Order, body: CreateOrderBody): Promise<Order> {
  let order = now;
  if (body.customerId && body.customerId !== order.customerId) order = await setOrderCustomer(order, body.customerId);
  if (body.deliveryPersonId && body.deliveryPersonId !== order.deliveryPersonId) order = await setDeliveryPerson(order, body.deliveryPersonId);
  const patch = peopleChanges(order, body);
  if (!patch) return order;
  return patchPeople(order, patch);
}

type Sent = { kind: 'made'; order: Order } | { kind: 'refused'; failure: unknown } | { kind: 'unknown' };

async function sendAs(p: Pending, calls: CreationCalls): Promise<Sent> {
  try {
    return { kind: 'made', order: await calls.send({ ...p.body, requestId: p.requestId }) };
  } catch (failure) {
    // A session that ended is no answer about the order.
    if (answerMayBeLost(failure) || !(failure instanceof ApiError) || failure.status === 401) return { kind: 'unknown' };
    return { kind: 'refused', failure };
  }
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function settleThenCreate(asked: CreateOrderBody, hooks: CreationHooks, calls: CreationCalls): Promise<Order> {
  const who = me();
  const earlier = await earlierOf(who, calls.record);
  if (earlier) {
    hooks.checking?.();
    const sent = await sendAs(earlier, calls);
    if (sent.kind === 'unknown') throw new CreationUnknown(earlier.kept);
    if (sent.kind === 'made') {
      const same = sameCreation(earlier.body, asked, Boolean(hooks.dialog) && earlier.dialog === hooks.dialog);
      let now: Order | null = null;
      try {
        now = await calls.load(sent.order.id);
      } catch (failure) {
        // Whether this press is that order is not known: it stays to settle, and nothing new is made.
        if (same) throw new Error(unreadText(sent.order, sentenceOf(errorText(failure))), { cause: failure });
      }
      settle(who, earlier, calls.record);
      // Moved to another table or box, switched or closed since: the press made no order where it is asked for now.
      if (now === null) hooks.note?.(madeText(sent.order));
      else if (!standsAsPressed(now, earlier.body)) hooks.note?.(movedText(now));
      else if (!same) hooks.note?.(earlierText(now));
      else {
        try {
          return await calls.apply(now, asked);
        } catch (failure) {
          hooks.note?.(notPutText(now, errorText(failure)));
          return now;
        }
      }
    } else settle(who, earlier, calls.record);
    // Refused: the earlier press made nothing, and this one is sent as it is.
  }

  const mine: Pending = { requestId: calls.fresh(), body: asked, kept: false, dialog: hooks.dialog };
  pending.set(who, mine);
  await keep(who, mine, calls.record);
  try {
    const order = await calls.send({ ...asked, requestId: mine.requestId });
    settle(who, mine, calls.record);
    return order;
  } catch (failure) {
    if (!answerMayBeLost(failure)) {
      settle(who, mine, calls.record);
      throw failure;
    }
  }
  hooks.checking?.();
  await pause(calls.pauseMs);
  const sent = await sendAs(mine, calls);
  if (sent.kind === 'unknown') throw new CreationUnknown(mine.kept);
  settle(who, mine, calls.record);
  if (sent.kind === 'refused') throw sent.failure;
  return sent.order;
}

/**
 * Creates an order from `body` (its `requestId` is made here), after settling
 * this station's earlier creation whose answer was lost. Answers the order to
 * open: this press's, or the earlier press's order holding what was typed now.
 * Raises the main PC's refusal, or `CreationUnknown` when no answer tells.
 */
export function createSettled(body: Omit<CreateOrderBody, 'requestId'> & { requestId?: string }, hooks: CreationHooks, calls: CreationCalls): Promise<Order> {
  const { requestId: _ignored, ...asked } = body;
  const run = queue.then(() => settleThenCreate({ ...asked, requestId: '' }, hooks, calls));
  queue = run.catch(() => undefined);
  return run;
}

export const defaultCalls = (send: CreationCalls['send']): CreationCalls => ({ send, load: loadOrder, apply: applyTyped, fresh: newRequestId, pauseMs: REPEAT_AFTER_MS, record: stationRecord });

/** Whether an order could be what a press asked for: where it was pressed for, for its customer. */
export const couldBePressed = (order: Order, body: CreateOrderBody) =>
  standsAsPressed(order, body) &&
  sameCustomer(body, { requestId: '', orderType: order.orderType, customerId: order.customerId, customerName: order.customerName, customerPhone: order.customerPhone });

async function settleOpenedNow(opened: Order, calls: CreationCalls): Promise<string | null> {
  const who = me();
  const here = pending.get(who);
  const entry = here ? null : keptFor(who, calls.record);
  const earlier = here ?? (entry ? { requestId: entry.requestId, body: { ...entry.body, requestId: '' }, kept: true } : null);
  if (!earlier || !couldBePressed(opened, earlier.body)) return null;
  const sent = await sendAs(earlier, calls);
  // Still no answer: it stays to settle at the next press.
  if (sent.kind === 'unknown') return null;
  settle(who, earlier, calls.record);
  return sent.kind === 'made' && sent.order.id !== opened.id ? madeText(sent.order) : null;
}

/**
 * An order opened here that could be this person's unsettled creation (where it was pressed
 * for, for its customer): that creation is sent again with its own id, and the main PC answers
 * with the order it made. This order: settled, nothing to say; another order: said as made.
 */
export function settleOpened(opened: Order, calls: CreationCalls): Promise<string | null> {
  if (!pending.has(me()) && !keptFor(me(), calls.record)) return Promise.resolve(null);
  const run = queue.then(() => settleOpenedNow(opened, calls));
  queue = run.catch(() => undefined);
  return run.catch(() => null);
}
