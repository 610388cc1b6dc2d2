import { useCallback, useEffect, useRef } from 'react';
import { onCheckoutClosed } from './openHere';
import { liveQrs, qrNotices } from './qrNotices';
import type { WatchMode } from './qrRound';
import { flushOwed, owedEntries, readOwedAgain } from './record';

/** How often the station looks at what it still owes. */
export const WATCH_MS = 3000;

/**
 * Keeps the station's record looked after while the caller is up: read
 * again every few seconds (a record that cannot be read is said, and money
 * held, within one read; one mended is known as soon), written again where
 * a write failed, and every kept QR looked at every few seconds in the way
 * `mode` allows (none: this caller leaves it to another screen). Answers a
 * call for a round now.
 */
export function useQrWatch(mode: WatchMode | null): () => void {
  const modeRef = useRef(mode);
  const mounted = useRef(true);
  useEffect(() => {
    modeRef.current = mode;
  });
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A round that starts once this caller is gone runs in the mode of whoever asks next.
  const round = useCallback(() => {
    void import('./qrRound').then((m) => m.runQrRound(() => (mounted.current ? modeRef.current : null)));
  }, []);

  useEffect(() => {
    if (mode === null) return;
    const tick = () => {
      flushOwed();
      void readOwedAgain().then(
        () => {
          if (liveQrs(owedEntries()).length > 0 || qrNotices().size > 0 || owedEntries().some((e) => e.kind === 'newQr')) round();
        },
        () => undefined,
      );
    };
    // At once: whoever now signed in, or nobody, takes over what the last one could not do.
    tick();
    const timer = setInterval(tick, WATCH_MS);
    // A checkout that closes leaves its QR to the station at once.
    const off = onCheckoutClosed(round);
    return () => {
      clearInterval(timer);
      off();
    };
  }, [mode, round]);

  return round;
}
