/**
 * The payments this page has on their way to the main PC (page memory: the
 * record on disk keeps the payments themselves), and what the screens that
 * wait on them are told. Kept apart from the sending itself, so that the
 * sign-in page and the sign-out need none of it.
 */
import { makeSignal, useSignal } from '../ui/signal';
import type { PaymentEntry } from './entries';
import { owedEntries } from './record';

export type SendEnd = 'recorded' | 'refused' | 'unknown';

/** Payments on their way from this page: nothing else sends them meanwhile. */
const inFlight = new Set<string>();
/** Payments of this page whose own repeat is due in a moment. */
const repeatDue = new Set<string>();
/** Payments whose first send has not ended yet: their answer is awaited. */
const firstSends = new Set<string>();
const endedListeners = new Set<(entry: PaymentEntry, end: SendEnd) => void>();
const signal = makeSignal();

/** Tells the screens that read sends (and what this page learned of them) to look again. */
export const sendsChanged = signal.changed;

export const isInFlight = (id: string) => inFlight.has(id);

/** The payment is being sent, or will be again by itself in a moment. */
export const isSending = (id: string) => inFlight.has(id) || repeatDue.has(id);

/**
 * A payment the disk holds as on its way that this page is not sending: the
 * page that sent it stopped (a reload, a restart) before what the main PC
 * answered was noted. A refusal may have been said for it meanwhile, so it
 * is never sent again by itself: its presser decides whether it goes again
 * or its money was given back.
 */
export const isStopped = (entry: PaymentEntry): boolean => entry.state === 'sending' && !isSending(entry.id);

/** The payment's first send has not ended: nothing is known yet, its answer is awaited. */
export const isFirstSend = (id: string) => firstSends.has(id);

export function sendStarted(id: string, first: boolean): void {
  inFlight.add(id);
  if (first) firstSends.add(id);
  sendsChanged();
}

/** Nothing was sent after all (the record could not keep it). */
export function sendDropped(id: string): void {
  inFlight.delete(id);
  firstSends.delete(id);
  sendsChanged();
}

/** A send ended, its outcome in the record (or tried); `repeatComing`: its own repeat is due. */
export function sendEnded(entry: PaymentEntry, end: SendEnd, repeatComing: boolean): void {
  if (repeatComing) repeatDue.add(entry.id);
  inFlight.delete(entry.id);
  firstSends.delete(entry.id);
  sendsChanged();
  for (const listener of endedListeners) listener(entry, end);
}

/** The payment's own repeat went (or was not for this session). */
export function repeatGone(id: string): void {
  repeatDue.delete(id);
  sendsChanged();
}

/** The payments this page has on their way to the main PC (their own repeat included). */
export const paymentsOnTheirWay = (): PaymentEntry[] => owedEntries().filter((e): e is PaymentEntry => e.kind === 'payment' && isSending(e.id));

/** Called with each send's outcome once the record holds it (or could not be written). */
export function onPaymentEnded(listener: (entry: PaymentEntry, end: SendEnd) => void): () => void {
  endedListeners.add(listener);
  return () => {
    endedListeners.delete(listener);
  };
}

/** Resolves once no payment of this page is on its way, or after `limitMs`. */
export function paymentsSettled(limitMs: number): Promise<void> {
  return new Promise((resolve) => {
    let off = () => {};
    const timer = setTimeout(() => {
      off();
      resolve();
    }, limitMs);
    const check = () => {
      if (paymentsOnTheirWay().length > 0) return;
      clearTimeout(timer);
      off();
      resolve();
    };
    off = signal.subscribe(check);
    check();
  });
}

/** Redraws the caller on the page's changes to sends and outcomes (the record has its own). */
export const usePaymentSends = (): number => useSignal(signal);
