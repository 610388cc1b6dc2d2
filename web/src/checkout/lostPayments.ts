/**
 * Payments whose answer was lost, kept page-wide by bill until their outcome
 * is known: a checkout closed or a bill changed meanwhile does not drop them.
 * The outcome is learned only by sending the same request again (same
 * requestId, same lines): the main PC answers a repeat with what the first
 * did, without a second effect, and refuses one it cannot record.
 */
import { useSyncExternalStore } from 'react';
import { ApiError } from '../api/client';
import type { Bill, PaymentLine, PaymentMethod } from '../api/contract/bills';
import { answerMayBeLost, REPEAT_AFTER_MS } from '../api/lostAnswer';
import { payBill } from '../bills/api';
import { formatMoney } from '../ui/money';
import { refusalText } from './paymentAnswer';

export interface LostPayment {
  billId: string;
  requestId: string;
  lines: PaymentLine[];
  /** The bill at the press: a refusal names what came in since. */
  before: Bill;
  /** "₹100.00 Cash" */
  text: string;
}

export type LostState =
  /** `repeated`: the same request went again and got no answer either. */
  | { kind: 'unknown'; payment: LostPayment; sending: boolean; repeated: boolean }
  | { kind: 'recorded'; payment: LostPayment; bill: Bill }
  | { kind: 'refused'; payment: LostPayment; reason: string; code: string | null };

type Send = (billId: string, requestId: string, lines: PaymentLine[]) => Promise<Bill>;

const states = new Map<string, LostState>();
const listeners = new Set<() => void>();

function put(billId: string, state: LostState | null) {
  if (state) states.set(billId, state);
  else states.delete(billId);
  for (const listener of listeners) listener();
}

/** What the payment lines were: "₹100.00 Cash", several joined by " and ". */
export const linesText = (lines: readonly PaymentLine[], methods: readonly Pick<PaymentMethod, 'id' | 'name'>[]) =>
  lines.map((l) => `${formatMoney(l.amountMinor)} ${methods.find((m) => m.id === l.methodId)?.name ?? 'payment'}`).join(' and ') || 'The payment';

export const lostState = (billId: string): LostState | null => states.get(billId) ?? null;

/** A payment got no answer: kept, and sent again once by itself after a pause. */
export function paymentLost(payment: LostPayment, send: Send = payBill, pauseMs = REPEAT_AFTER_MS) {
  put(payment.billId, { kind: 'unknown', payment, sending: false, repeated: false });
  setTimeout(() => void repeatPayment(payment.billId, send), pauseMs);
}

/** Sends the kept payment again with its own requestId and lines; its answer or refusal is the outcome. */
export async function repeatPayment(billId: string, send: Send = payBill): Promise<void> {
  const state = states.get(billId);
  if (!state || state.kind !== 'unknown' || state.sending) return;
  const { payment } = state;
  put(billId, { ...state, sending: true });
  try {
    const bill = await send(billId, payment.requestId, payment.lines);
    put(billId, { kind: 'recorded', payment, bill });
  } catch (failure) {
    if (answerMayBeLost(failure)) put(billId, { kind: 'unknown', payment, sending: false, repeated: true });
    else put(billId, { kind: 'refused', payment, reason: refusalText(failure), code: failure instanceof ApiError ? failure.code : null });
  }
}

/** The outcome was shown: the payment is settled either way. */
export function forgetOutcome(billId: string) {
  const state = states.get(billId);
  if (state && state.kind !== 'unknown') put(billId, null);
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
};

export function useLostPayment(billId: string | null): LostState | null {
  return useSyncExternalStore(
    subscribe,
    () => (billId ? lostState(billId) : null),
    () => null,
  );
}

/** What the station says of a kept payment while its outcome is not known. */
export function unknownText(state: Extract<LostState, { kind: 'unknown' }>): string {
  const what = state.payment.text;
  if (state.sending || !state.repeated) return `No answer came back for ${what}. Sending the same payment again to learn whether it was recorded…`;
  return `No answer came back for ${what}, also when it was sent again: it may or may not be recorded. "${REPEAT_BUTTON}" repeats this same payment; the main PC cannot record it twice.`;
}

export const REPEAT_BUTTON = 'Send the same payment again';

export const recordedText = (payment: LostPayment) => `${payment.text} is recorded.`;

export const refusedText = (payment: LostPayment, reason: string) => `${payment.text} was not recorded: ${reason}`;
