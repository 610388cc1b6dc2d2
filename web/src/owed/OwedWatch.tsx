import { lazy, Suspense, useEffect, type ReactNode } from 'react';
import { useSession } from '../api/session';
import { repeatMine } from '../checkout/lostPayments';
import { whoOf } from './entries';
import { useOpenCheckouts } from './openHere';
import { CANCEL_QR_PERMISSION, useQrNotices } from './qrNotices';
import { useOwedEntries, useOwedReadable, useOwedTrouble } from './record';
import { usePaymentSends } from './sends';
import { setSignedIn } from './signedIn';
import { shownNotices } from './shownNotices';
import { useQrWatch } from './useQrWatch';

const OwedNotices = lazy(() => import('./OwedNotices'));

export { WATCH_MS } from './useQrWatch';

/**
 * What this station still owes, looked after for as long as someone is
 * signed in, whatever screen or order is open: read from the station's
 * record at sign-in, where the signed-in person's own kept payments are sent
 * again; every kept QR looked at every few seconds until it is paid or
 * closed (one that asks more than is due is cancelled, by a person who may);
 * and everything that needs the cashier said over the screens until it ends.
 */
export function OwedWatch({ children }: { children: ReactNode }) {
  const { user, can } = useSession();
  const me = whoOf(user);
  const notices = useQrNotices();
  const entries = useOwedEntries();
  const trouble = useOwedTrouble();
  usePaymentSends();
  useOpenCheckouts();
  const round = useQrWatch(can(CANCEL_QR_PERMISSION) ? 'cancel' : 'look');

  // Only the person signed in has their own kept payments sent again: at sign-in, and whenever the
  // record can be read again after it could not (what it holds is known only then).
  useEffect(() => {
    setSignedIn({ id: me.id, name: me.name });
    return () => setSignedIn(null);
  }, [me.id, me.name]);
  const { readable } = useOwedReadable();
  useEffect(() => {
    if (readable) repeatMine();
  }, [me.id, readable]);

  const shown = shownNotices(entries, notices, me);
  return (
    <>
      {children}
      {(shown.length > 0 || trouble) && (
        <Suspense fallback={null}>
          <OwedNotices shown={shown} trouble={trouble} onRetry={round} />
        </Suspense>
      )}
    </>
  );
}
