/** One look at a kept QR at the main PC, loaded with the first QR the station keeps. */
import { errorText } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { CAME_IN, qrConcern } from '../checkout/qrClaims';
import { replaceStaleQr } from '../checkout/staleQr';
import { cancelUpi, loadUpiRequest } from '../checkout/upiApi';
import { isOpenUpi } from '../checkout/upiRules';
import type { LiveStaleQr } from '../checkout/useStaleQr';
import type { QrEntry } from './entries';
import { claimCancelled, qrDone } from './qrEntries';
import { putOwed } from './record';

const STALE_CALLS = { load: loadUpiRequest, cancel: cancelUpi };

/** What a kept QR needs the cashier for, while it is open. */
export type QrNotice =
  /** Asks more than is due and could not be cancelled yet. */
  | { kind: 'stale'; live: LiveStaleQr }
  /** Claimed while asking more than is due: what to return is said. */
  | { kind: 'claimedOver'; request: UpiRequest; dueMinor: number }
  /** Claimed while the bill is settled: the cashier checks the bank and closes it. */
  | { kind: 'settledClaim'; request: UpiRequest }
  /** Asks more than is due, and nobody signed in here may cancel it: the next cashier's sign-in does. */
  | { kind: 'waiting'; request: UpiRequest; dueMinor: number };

/**
 * Reads the bill's latest QR and settles the entry by it: closed or
 * replaced, it ends, unless the customer had said they paid it (then the
 * cashier is asked whether the money came); one that asks more than is due
 * is cancelled, except while the bill's checkout is open here (`openHere`),
 * which does that itself, or when the person signed in may not cancel it
 * (`mayCancel`): it is then said for the next cashier. Answers the notice to
 * show, if any. A failed read is raised: what the main PC holds is then
 * unknown, and the entry stays.
 */
export async function checkQr(entry: QrEntry, openHere: () => boolean, mayCancel = true): Promise<QrNotice | null> {
  if (entry.state !== 'live') return null;
  const latest = await loadUpiRequest(entry.billId);
  if (!latest || latest.id !== entry.upiId) {
    // A new QR of the bill replaced this one.
    await (entry.claimed ? claimCancelled(entry) : qrDone(entry));
    return null;
  }
  const claimed = entry.claimed || latest.status === 'claimed';
  // (Read through a copy: the guard would narrow the request itself away.)
  const open: UpiRequest | null = latest;
  if (!isOpenUpi(open)) {
    await (latest.status === 'cancelled' && claimed && latest.closeReason !== CAME_IN ? claimCancelled({ ...entry, claimed }) : qrDone(entry));
    return null;
  }
  if (claimed !== entry.claimed) await putOwed({ ...entry, claimed });
  const concern = qrConcern(latest);
  switch (concern.kind) {
    case 'done':
      await qrDone(entry);
      return null;
    case 'fine':
      return null;
    case 'claimedOver':
    case 'settledClaim':
      return concern;
    case 'stale': {
      if (openHere()) return null;
      if (!mayCancel) return { kind: 'waiting', request: concern.request, dueMinor: concern.dueMinor };
      const outcome = await replaceStaleQr({ id: entry.billId, dueMinor: concern.dueMinor, status: concern.request.billStatus }, STALE_CALLS);
      if (outcome.kind === 'cancelled') await qrDone(entry);
      if (outcome.kind !== 'live') return null;
      return { kind: 'stale', live: { request: outcome.request, dueMinor: outcome.dueMinor, failure: errorText(outcome.failure) } };
    }
  }
}
