import { useEffect, useRef, useState } from 'react';
import { useOneAtATime } from '../ui/useOneAtATime';
import { errorText } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { replaceStaleQr, type StaleQrCalls } from './staleQr';

/** How often a QR that asks too much and could not be cancelled is tried again. */
export const STALE_RETRY_MS = 3000;

export interface LiveStaleQr {
  request: UpiRequest;
  dueMinor: number;
  /** Why the last cancel did not go through. */
  failure: string;
}

/**
 * Keeps the bill's own UPI QR from asking more than is due: replaced when the
 * due or the status changes, and, while an old QR stays open because its
 * cancel failed, tried again every few seconds and on `retry` until the main
 * PC has cancelled it or it is paid. `live` is that QR meanwhile.
 */
export function useStaleQr(bill: { id: string; dueMinor: number; status: string } | null, calls: StaleQrCalls) {
  const [live, setLive] = useState<LiveStaleQr | null>(null);
  const billRef = useRef(bill);
  const callsRef = useRef(calls);
  useEffect(() => {
    billRef.current = bill;
    callsRef.current = calls;
  });
  // One attempt at a time; a call meanwhile runs once more afterwards, with the bill as it then is.
  const attempt = useOneAtATime(async (alive) => {
    const target = billRef.current;
    if (!target) return;
    try {
      const outcome = await replaceStaleQr(target, callsRef.current);
      if (!alive() || billRef.current?.id !== target.id) return;
      setLive(outcome.kind === 'live' ? { request: outcome.request, dueMinor: outcome.dueMinor, failure: errorText(outcome.failure) } : null);
    } catch {
      // Nothing could be read: what is known stays, and the next try reads again.
    }
  });

  const id = bill?.id ?? null;
  const due = bill?.dueMinor ?? null;
  const status = bill?.status ?? null;
  useEffect(() => {
    if (id === null || due === null || status === null) return;
    void attempt();
  }, [id, due, status, attempt]);
  // A QR of a bill no longer shown is no concern of this screen.
  const shown = live && live.request.billId === id ? live : null;

  const stuck = shown !== null;
  useEffect(() => {
    if (!stuck) return;
    const timer = setInterval(() => void attempt(), STALE_RETRY_MS);
    return () => clearInterval(timer);
  }, [stuck, attempt]);

  return { live: shown, retry: attempt };
}
