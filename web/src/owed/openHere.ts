/** Bills whose checkout is open on this page: their QR is that checkout's to look after meanwhile. */
import { makeSignal, useSignal } from '../ui/signal';

const open = new Map<string, number>();
const closedListeners = new Set<(billId: string) => void>();
const signal = makeSignal();
const changed = signal.changed;

/** The bill's checkout opened here; the returned call says it closed. */
export function checkoutOpened(billId: string): () => void {
  open.set(billId, (open.get(billId) ?? 0) + 1);
  changed();
  let done = false;
  return () => {
    if (done) return;
    done = true;
    const left = (open.get(billId) ?? 1) - 1;
    if (left > 0) open.set(billId, left);
    else open.delete(billId);
    changed();
    for (const listener of closedListeners) listener(billId);
  };
}

export const isOpenHere = (billId: string) => open.has(billId);

/** Called with the bill whenever a checkout closes. */
export function onCheckoutClosed(listener: (billId: string) => void): () => void {
  closedListeners.add(listener);
  return () => {
    closedListeners.delete(listener);
  };
}

/** Redraws the caller when a checkout opens or closes here. */
export const useOpenCheckouts = (): number => useSignal(signal);
