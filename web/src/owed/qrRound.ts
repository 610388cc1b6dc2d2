/**
 * One look at every QR the station keeps, as far as whoever is signed in
 * allows; loaded with the first QR the station keeps. Rounds run one at a
 * time for the whole page, whichever screen asks for them.
 */
import { apiGet, errorText } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { qrConcern } from '../checkout/qrClaims';
import { isOpenHere } from './openHere';
import { checkQr, type QrNotice } from './qrCheck';
import { settleAsks } from './newQrs';
import { liveQrs, qrNotices, setQrNotices } from './qrNotices';
import { owedEntries } from './record';

/**
 * `cancel`: the person signed in may cancel a QR; one that asks too much is.
 * `look`: signed in, but without that right: each QR is read in their
 * session and one that asks too much is said for the next cashier.
 * `display`: nobody signed in, so no session: only what the customer display
 * asks can be read (the station's own device access).
 */
export type WatchMode = 'cancel' | 'look' | 'display';

/** What is still known of a QR whose read failed, as the screen now up can say it. */
function keptNotice(known: QrNotice | undefined, mode: WatchMode, failure: unknown): QrNotice | null {
  if (!known) return null;
  if (mode === 'cancel') {
    return known.kind === 'waiting' ? { kind: 'stale', live: { request: known.request, dueMinor: known.dueMinor, failure: errorText(failure) } } : known;
  }
  // Without the right to cancel, only that it asks too much is said.
  if (known.kind === 'stale') return { kind: 'waiting', request: known.live.request, dueMinor: known.live.dueMinor };
  return known.kind === 'waiting' ? known : null;
}

const asRequest = (value: unknown): UpiRequest | null =>
  typeof value === 'object' && value !== null && typeof (value as UpiRequest).id === 'string' ? (value as UpiRequest) : null;

async function oneRound(mode: WatchMode): Promise<void> {
  // QRs asked for here without an answer are read back first, in a session: one made is watched from this round on.
  if (mode !== 'display') await settleAsks();
  const qrs = liveQrs(owedEntries());
  const before = qrNotices();
  if (qrs.length === 0) {
    if (before.size > 0) setQrNotices(new Map());
    return;
  }
  const next = new Map<string, QrNotice>();
  if (mode === 'display') {
    let shown: UpiRequest | null;
    try {
      shown = asRequest(await apiGet('/api/v1/upi/display'));
    } catch (failure) {
      for (const entry of qrs) {
        const kept = keptNotice(before.get(entry.id), mode, failure);
        if (kept) next.set(entry.id, kept);
      }
      setQrNotices(next);
      return;
    }
    for (const entry of qrs) {
      if (shown?.id === entry.upiId) {
        const concern = qrConcern(shown);
        if (concern.kind === 'stale') next.set(entry.id, { kind: 'waiting', request: concern.request, dueMinor: concern.dueMinor });
      } else {
        // The display asks something else: this QR may still be open; what was known of it stays.
        const kept = keptNotice(before.get(entry.id), mode, null);
        if (kept) next.set(entry.id, kept);
      }
    }
    setQrNotices(next);
    return;
  }
  for (const entry of qrs) {
    try {
      const notice = await checkQr(entry, () => isOpenHere(entry.billId), mode === 'cancel');
      if (notice) next.set(entry.id, notice);
    } catch (failure) {
      // Nothing could be read: what is known stays, and the next round reads again.
      const kept = keptNotice(before.get(entry.id), mode, failure);
      if (kept) next.set(entry.id, kept);
    }
  }
  setQrNotices(next);
}

let running = false;
let wanted: (() => WatchMode | null) | null = null;
let waiters: (() => void)[] = [];

/**
 * Runs a round in the mode `mode` gives when it starts (none: no round). A
 * call while one runs makes one more run afterwards; the answer resolves
 * once a round that started after the call has ended.
 */
export function runQrRound(mode: () => WatchMode | null): Promise<void> {
  wanted = mode;
  const done = new Promise<void>((resolve) => waiters.push(resolve));
  if (!running) void loop();
  return done;
}

async function loop(): Promise<void> {
  running = true;
  try {
    while (wanted) {
      const mode = wanted();
      wanted = null;
      const settled = waiters;
      waiters = [];
      try {
        if (mode) await oneRound(mode);
      } catch {
        // A round that failed as a whole leaves what is known; the next one reads again.
      }
      for (const resolve of settled) resolve();
    }
  } finally {
    running = false;
  }
}
