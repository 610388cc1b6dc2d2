/**
 * The order creation of this station whose answer was lost. It is settled
 * before any new creation from here: sent again with its own request id (the
 * main PC answers with the order it made, or makes it now, never a second
 * one), once by itself and then at the next press of any creation. A press
 * for the same order (same type, table or box, platform) then opens that
 * order with what was typed since put on it; a press for another order is
 * sent after it, and the earlier order is said.
 */
import { ApiError, errorText } from '../api/client';
import type { CreateOrderBody, Order } from '../api/contract/orders';
import { answerMayBeLost, checkingText, REPEAT_AFTER_MS, writeOrRecheck } from '../api/lostAnswer';
import { newRequestId } from '../api/requestId';
import { setDeliveryPerson, setOrderCustomer } from '../customers/api';
import { signedIn } from '../owed/signedIn';
import { loadOrder } from './api';
import { patchPeople } from './people/api';
import type { PeoplePatch } from './people/rules';

export const CREATION_CHECKING = checkingText('the order may have been made');

export const CREATION_UNKNOWN =
  'No answer came back, also when it was sent again: the order may have been made. Pressing again checks it first; nothing new is made until it is known.';

/** Said where the check was said, once the same request sent again answered with the order. */
export const madeOnRepeatText = (order: Pick<Order, 'orderNumber'>) => `Order #${order.orderNumber} was made: sending the same request again showed it.`;

export const earlierText = (order: Pick<Order, 'orderNumber'>) => `Order #${order.orderNumber}, pressed earlier without an answer, was made: it stands as it was pressed.`;

export const notPutText = (order: Pick<Order, 'orderNumber'>, why: string) =>
  `Order #${order.orderNumber}, pressed earlier without an answer, was made; what was typed since could not be put on it: ${why}`;

/** No answer told whether the creation was made: it stays this station's to settle. */
export class CreationUnknown extends Error {
  constructor() {
    super(CREATION_UNKNOWN);
    this.name = 'CreationUnknown';
  }
}

export interface CreationHooks {
  /** The answer was lost: the order may have been made, and it is being checked. */
  checking?: () => void;
  /** Something to tell about an earlier press's order. */
  note?: (text: string) => void;
}

export interface CreationCalls {
  send: (body: CreateOrderBody) => Promise<Order>;
  /** Puts what was typed since on the earlier press's order, as the main PC holds it now. */
  apply: (order: Order, body: CreateOrderBody) => Promise<Order>;
  fresh: () => string;
  pauseMs: number;
}

interface Pending {
  requestId: string;
  body: CreateOrderBody;
}

// One per person (by their id): a creation is settled only in the session of whoever pressed it.
const pending = new Map<string, Pending>();
// Creations from this page go one after another, so none starts while another is unsettled.
let queue: Promise<unknown> = Promise.resolve();

const me = () => signedIn()?.id ?? '';

/** The text to say while this station has a creation to settle for the person signed in, or null. */
export const unsettledText = (): string | null => (pending.has(me()) ? CREATION_UNKNOWN : null);

/** For tests: forgets every unsettled creation. */
export const forgetPending = () => pending.clear();

/** Whether a press asks for the same order as an earlier one: type, table or box and platform, and no dishes with it. */
export function sameCreation(a: CreateOrderBody, b: CreateOrderBody): boolean {
  return (
    a.orderType === b.orderType &&
    (a.tableId ?? null) === (b.tableId ?? null) &&
    (a.platformId ?? null) === (b.platformId ?? null) &&
    !a.items?.length &&
    !b.items?.length
  );
}

const text = (value: string | null | undefined) => (value ?? '').trim();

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

/** Puts what a press typed on the order the main PC made for an earlier press. */
export async function applyTyped(made: Order, body: CreateOrderBody): Promise<Order> {
  let order = await loadOrder(made.id);
  if (body.customerId && body.customerId !== order.customerId) order = await setOrderCustomer(order, body.customerId);
  if (body.deliveryPersonId && body.deliveryPersonId !== order.deliveryPersonId) order = await setDeliveryPerson(order, body.deliveryPersonId);
  const patch = peopleChanges(order, body);
  if (!patch) return order;
  const before = order;
  return writeOrRecheck(
    () => patchPeople(before.id, patch),
    async () => {
      const now = await loadOrder(before.id);
      return peopleChanges(now, body) === null ? now : null;
    },
  );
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
  const earlier = pending.get(who);
  if (earlier) {
    hooks.checking?.();
    const sent = await sendAs(earlier, calls);
    if (sent.kind === 'unknown') throw new CreationUnknown();
    pending.delete(who);
    if (sent.kind === 'made') {
      if (!sameCreation(earlier.body, asked)) hooks.note?.(earlierText(sent.order));
      else {
        try {
          const now = await calls.apply(sent.order, asked);
          // Closed at another till meanwhile: this press makes the order anew.
          if (now.status === 'open') return now;
        } catch (failure) {
          hooks.note?.(notPutText(sent.order, errorText(failure)));
          return sent.order;
        }
      }
    }
    // Refused: the earlier press made nothing, and this one is sent as it is.
  }

  const mine: Pending = { requestId: calls.fresh(), body: asked };
  pending.set(who, mine);
  try {
    const order = await calls.send({ ...asked, requestId: mine.requestId });
    pending.delete(who);
    return order;
  } catch (failure) {
    if (!answerMayBeLost(failure)) {
      pending.delete(who);
      throw failure;
    }
  }
  hooks.checking?.();
  await pause(calls.pauseMs);
  const sent = await sendAs(mine, calls);
  if (sent.kind === 'unknown') throw new CreationUnknown();
  pending.delete(who);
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

export const defaultCalls = (send: CreationCalls['send']): CreationCalls => ({ send, apply: applyTyped, fresh: newRequestId, pauseMs: REPEAT_AFTER_MS });
