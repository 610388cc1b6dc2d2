import { lazy, Suspense, useEffect, useState, type ReactNode } from 'react';
import { useOneAtATime } from '../ui/useOneAtATime';
import { useSession } from '../api/session';
import { repeatMine } from '../checkout/lostPayments';
import { whoOf, type OwedEntry, type QrEntry } from './entries';
import { isOpenHere, onCheckoutClosed, useOpenCheckouts } from './openHere';
import type { QrNotice } from './qrCheck';
import { flushOwed, loadOwed, owedEntries, useOwedEntries, useOwedReadable, useOwedTrouble } from './record';
import { usePaymentSends } from './sends';
import { setSignedIn } from './signedIn';
import { shownNotices } from './shownNotices';

const OwedNotices = lazy(() => import('./OwedNotices'));

/** How often the station looks at what it still owes. */
export const WATCH_MS = 3000;

const liveQrs = (entries: readonly OwedEntry[]) => entries.filter((e): e is QrEntry => e.kind === 'qr' && e.state === 'live');

/**
 * What this station still owes, looked after for as long as someone is
 * signed in, whatever screen or order is open: read from the station's
 * record at sign-in, where the signed-in person's own kept payments are sent
 * again; every kept QR looked at every few seconds until it is paid or
 * closed (one that asks more than is due is cancelled); and everything that
 * needs the cashier said over the screens until it ends.
 */
export function OwedWatch({ children }: { children: ReactNode }) {
  const me = whoOf(useSession().user);
  const [notices, setNotices] = useState<ReadonlyMap<string, QrNotice>>(new Map());
  const entries = useOwedEntries();
  const trouble = useOwedTrouble();
  usePaymentSends();
  useOpenCheckouts();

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

  // One round at a time; a call meanwhile runs once more afterwards.
  const round = useOneAtATime(async (alive) => {
    const qrs = liveQrs(owedEntries());
    if (qrs.length === 0) return;
    const { checkQr } = await import('./qrCheck');
    const found = new Map<string, QrNotice>();
    const kept = new Set<string>();
    for (const entry of qrs) {
      if (!alive()) return;
      try {
        const notice = await checkQr(entry, () => isOpenHere(entry.billId));
        if (notice) found.set(entry.id, notice);
      } catch {
        // Nothing could be read: what is known stays, and the next round reads again.
        kept.add(entry.id);
      }
    }
    if (!alive()) return;
    setNotices((before) => {
      const next = new Map(found);
      for (const id of kept) {
        const known = before.get(id);
        if (known) next.set(id, known);
      }
      return next;
    });
  });

  useEffect(() => {
    const timer = setInterval(() => {
      // A record that could not be read is read again; what could not be written is written again.
      void loadOwed();
      flushOwed();
      if (liveQrs(owedEntries()).length > 0) void round();
    }, WATCH_MS);
    // A checkout that closes leaves its QR to the station at once.
    const off = onCheckoutClosed(() => void round());
    return () => {
      clearInterval(timer);
      off();
    };
  }, [round]);

  const shown = shownNotices(entries, notices, me);
  return (
    <>
      {children}
      {(shown.length > 0 || trouble) && (
        <Suspense fallback={null}>
          <OwedNotices shown={shown} trouble={trouble} onRetry={() => void round()} />
        </Suspense>
      )}
    </>
  );
}
