/** One look at a watched bill's UPI QR, loaded with the first QR the station shows. */
import { errorText } from '../api/client';
import { qrConcern } from '../checkout/qrClaims';
import { replaceStaleQr } from '../checkout/staleQr';
import { cancelUpi, loadUpiRequest } from '../checkout/upiApi';
import type { WatchEntry } from './QrWatchProvider';

const STALE_CALLS = { load: loadUpiRequest, cancel: cancelUpi };

/**
 * What the bill's latest QR needs: `done` when nothing is left to watch,
 * otherwise the notice to show (null for none). A stale QR is cancelled on
 * the way; `skip` says the bill's checkout opened here meanwhile.
 */
export async function checkBill(billId: string, skip: () => boolean): Promise<{ done: boolean; entry: WatchEntry | null } | null> {
  const concern = qrConcern(await loadUpiRequest(billId));
  if (skip()) return null;
  switch (concern.kind) {
    case 'done':
      return { done: true, entry: null };
    case 'fine':
      return { done: false, entry: null };
    case 'claimedOver':
    case 'settledClaim':
      return { done: false, entry: concern };
    case 'stale': {
      const outcome = await replaceStaleQr({ id: billId, dueMinor: concern.dueMinor, status: concern.request.billStatus }, STALE_CALLS);
      if (outcome.kind !== 'live') return { done: outcome.kind === 'cancelled', entry: null };
      return { done: false, entry: { kind: 'stale', live: { request: outcome.request, dueMinor: outcome.dueMinor, failure: errorText(outcome.failure) } } };
    }
  }
}
