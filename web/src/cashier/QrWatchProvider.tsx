import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { UpiRequest } from '../api/contract/upi';
import type { LiveStaleQr } from '../checkout/useStaleQr';
import { QrWatchContext, type QrWatch } from './qrWatchContext';

const QrWatchNotices = lazy(() => import('./QrWatchNotices'));

/** How often the station looks at the QRs it watches. */
export const WATCH_MS = 3000;

export type WatchEntry =
  | { kind: 'stale'; live: LiveStaleQr }
  | { kind: 'claimedOver'; request: UpiRequest; dueMinor: number }
  | { kind: 'settledClaim'; request: UpiRequest }
  /** Closed as received by the cashier: stays until they say the money went back. */
  | { kind: 'returnDue'; request: UpiRequest };

/**
 * Every UPI QR this station showed stays under watch for the whole session,
 * whatever screen or order is open: one that asks more than is due is
 * cancelled (tried again until the main PC has it cancelled), and one the
 * customer says they paid while it asks too much or the bill was settled is
 * said until the cashier closes it. A bill whose checkout is open here is left
 * to that checkout.
 */
export function QrWatchProvider({ children }: { children: ReactNode }) {
  const watched = useRef(new Set<string>());
  const openHere = useRef(new Map<string, number>());
  const [shownIds, setShownIds] = useState<ReadonlySet<string>>(new Set());
  const [entries, setEntries] = useState<ReadonlyMap<string, WatchEntry>>(new Map());
  const alive = useRef(true);
  const running = useRef(false);
  const again = useRef(false);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const put = useCallback((billId: string, entry: WatchEntry | null) => {
    if (!alive.current) return;
    setEntries((before) => {
      // What the cashier closed as received stays until they say it went back.
      if (before.get(billId)?.kind === 'returnDue' && entry?.kind !== 'returnDue') return before;
      if (!entry && !before.has(billId)) return before;
      const next = new Map(before);
      if (entry) next.set(billId, entry);
      else next.delete(billId);
      return next;
    });
  }, []);

  const check = useCallback(
    async (billId: string) => {
      const { checkBill } = await import('./qrWatchCheck');
      const result = await checkBill(billId, () => openHere.current.has(billId));
      if (!result) return;
      if (result.done) watched.current.delete(billId);
      put(billId, result.entry);
    },
    [put],
  );

  // One round at a time; a call meanwhile runs once more afterwards.
  const round = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        for (const billId of [...watched.current]) {
          if (!alive.current) return;
          if (openHere.current.has(billId)) continue;
          try {
            await check(billId);
          } catch {
            // Nothing could be read: what is known stays, and the next round reads again.
          }
        }
      } while (again.current && alive.current);
    } finally {
      running.current = false;
    }
  }, [check]);

  useEffect(() => {
    const timer = setInterval(() => {
      if (watched.current.size > 0) void round();
    }, WATCH_MS);
    return () => clearInterval(timer);
  }, [round]);

  const value = useMemo<QrWatch>(
    () => ({
      watch: (billId) => {
        watched.current.add(billId);
      },
      shown: (billId) => {
        openHere.current.set(billId, (openHere.current.get(billId) ?? 0) + 1);
        setShownIds(new Set(openHere.current.keys()));
        let done = false;
        return () => {
          if (done) return;
          done = true;
          const left = (openHere.current.get(billId) ?? 1) - 1;
          if (left > 0) openHere.current.set(billId, left);
          else openHere.current.delete(billId);
          if (alive.current) setShownIds(new Set(openHere.current.keys()));
          // The checkout is gone: its QR is this station's to watch from now on.
          if (watched.current.has(billId)) void round();
        };
      },
    }),
    [round],
  );

  const visible = [...entries].filter(([billId, entry]) => entry.kind === 'returnDue' || !shownIds.has(billId));
  return (
    <QrWatchContext.Provider value={value}>
      {children}
      {visible.length > 0 && (
        <Suspense fallback={null}>
          <QrWatchNotices
            entries={visible}
            onRetry={() => void round()}
            onClosed={(billId, answer) => {
              if (answer.status === 'cancelled') put(billId, { kind: 'returnDue', request: answer });
              else put(billId, null);
            }}
            onDone={(billId) => {
              setEntries((before) => {
                const next = new Map(before);
                next.delete(billId);
                return next;
              });
            }}
          />
        </Suspense>
      )}
    </QrWatchContext.Provider>
  );
}
