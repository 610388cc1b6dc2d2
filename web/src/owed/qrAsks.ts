/**
 * The QR asks this page has on their way to the main PC (page memory: the
 * record on disk keeps the asks themselves). Nothing else reads them back
 * meanwhile, and the screens say they are being made.
 */
import { makeSignal, useSignal } from '../ui/signal';

const onTheirWay = new Set<string>();
const signal = makeSignal();

export const isQrAskOnItsWay = (id: string) => onTheirWay.has(id);
export const qrAsksOnTheirWay = (): string[] => [...onTheirWay];

export function qrAskStarted(id: string): void {
  onTheirWay.add(id);
  signal.changed();
}

export function qrAskEnded(id: string): void {
  onTheirWay.delete(id);
  signal.changed();
}

/** Redraws the caller when an ask of this page starts or ends. */
export const useQrAsks = (): number => useSignal(signal);
