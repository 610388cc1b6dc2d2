import { useCallback, useEffect, useRef, useState } from 'react';
import { apiGet, apiPost, pathPart } from '../api/client';
import type { UpiRequest } from '../api/contract';

export const DISPLAY_POLL_MS = 2000;

/** Anything but a request object is "nothing to show". */
const asRequest = (value: unknown): UpiRequest | null =>
  typeof value === 'object' && value !== null && typeof (value as UpiRequest).id === 'string' ? (value as UpiRequest) : null;

/**
 * The main PC's current payment for the customer, polled at once and every
 * 2 s for the page's whole life. Polls are numbered: an answer is used only
 * when it is newer than the one shown, so a slow old answer never brings a
 * paid QR back. A failed poll keeps what is shown and marks the screen as
 * connecting; the next success clears it.
 */
export function useDisplayRequest() {
  const [request, setRequest] = useState<UpiRequest | null>(null);
  const [connecting, setConnecting] = useState(false);
  const [busy, setBusy] = useState(false);
  const started = useRef(0);
  const shown = useRef(0);

  useEffect(() => {
    let live = true;
    const poll = () => {
      const mine = ++started.current;
      apiGet('/api/v1/upi/display').then(
        (answer) => {
          if (!live || mine <= shown.current) return;
          shown.current = mine;
          setRequest(asRequest(answer));
          setConnecting(false);
        },
        () => {
          if (!live || mine <= shown.current) return;
          shown.current = mine;
          setConnecting(true);
        },
      );
    };
    poll();
    const timer = setInterval(poll, DISPLAY_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  /** "I have paid": the answer replaces what is shown; a failure shows nothing. */
  const claim = useCallback(async (id: string) => {
    setBusy(true);
    try {
      const answer = asRequest(await apiPost(`/api/v1/upi/display/${pathPart(id)}/claim`, {}));
      if (answer) {
        // Polls already under way read the state from before the claim.
        shown.current = started.current;
        setRequest(answer);
      }
    } catch {
      // The next poll brings the main PC's state anyway.
    } finally {
      setBusy(false);
    }
  }, []);

  return { request, connecting, busy, claim };
}
