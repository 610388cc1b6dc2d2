/**
 * What the station last learned of its kept QRs, by entry id, whoever was
 * signed in then: it outlives a sign-out, so the screen that comes next
 * (the sign-in page, the kitchen screen) still says a QR that asks too much.
 */
import { useSyncExternalStore } from 'react';
import { makeSignal } from '../ui/signal';
import type { OwedEntry, QrEntry } from './entries';
import type { QrNotice } from './qrCheck';

/** The main PC lets only a person with this right cancel a QR. */
export const CANCEL_QR_PERMISSION = 'bills.settle';

/** The kept QRs still watched. */
export const liveQrs = (entries: readonly OwedEntry[]) => entries.filter((e): e is QrEntry => e.kind === 'qr' && e.state === 'live');

let notices: ReadonlyMap<string, QrNotice> = new Map();
const signal = makeSignal();

export const qrNotices = (): ReadonlyMap<string, QrNotice> => notices;

export function setQrNotices(next: ReadonlyMap<string, QrNotice>): void {
  notices = next;
  signal.changed();
}

export const useQrNotices = (): ReadonlyMap<string, QrNotice> => useSyncExternalStore(signal.subscribe, qrNotices, qrNotices);

/** A QR that asks more than is due and that nobody signed in here may cancel. */
export type WaitingQr = Extract<QrNotice, { kind: 'waiting' }>;

/** A QR that asks more than is due and could not be cancelled yet. */
export type StaleQr = Extract<QrNotice, { kind: 'stale' }>;

/** The QRs that ask too much, of those the record still holds as live. */
export const tooMuchQrs = (entries: readonly OwedEntry[], all: ReadonlyMap<string, QrNotice> = notices): (WaitingQr | StaleQr)[] =>
  liveQrs(entries)
    .map((e) => all.get(e.id))
    .filter((n): n is WaitingQr | StaleQr => n?.kind === 'waiting' || n?.kind === 'stale');

/** The QRs said to wait for a cashier, of those the record still holds as live. */
export const waitingQrs = (entries: readonly OwedEntry[], all: ReadonlyMap<string, QrNotice> = notices): WaitingQr[] =>
  tooMuchQrs(entries, all).filter((n): n is WaitingQr => n.kind === 'waiting');

/** For tests: forget what was learned. */
export function resetQrNoticesForTests(): void {
  setQrNotices(new Map());
}
