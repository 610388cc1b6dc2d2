import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { BillRequest } from '../api/contract/billRequests';
import { POLL_INTERVAL_MS } from '../api/usePoll';
import { playOrderChime } from '../online/chime';
import { loadBillRequests } from './api';
import { newRequest } from './requestText';

/**
 * The active bill requests: loaded at once and every 15 s, and again from
 * the start when the refresh key changes. Loads are numbered: an answer
 * older than the newest load is dropped, so it can neither put an old list
 * back nor raise the same pop-up and chime twice.
 */
export function useBillRequests(refreshKey: unknown, enabled: boolean, chime: () => void = playOrderChime) {
  const [requests, setRequests] = useState<BillRequest[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [popup, setPopup] = useState<BillRequest | null>(null);
  const latest = useRef(0);
  const seen = useRef<Set<string> | null>(null);
  const chimeRef = useRef(chime);
  useEffect(() => {
    chimeRef.current = chime;
  });

  const load = useCallback(async () => {
    const mine = ++latest.current;
    try {
      const list = await loadBillRequests();
      if (mine !== latest.current) return;
      const fresh = newRequest(list, seen.current);
      seen.current = new Set(list.map((r) => r.id));
      setRequests(list);
      if (fresh) {
        setPopup(fresh);
        chimeRef.current();
      }
    } catch (failure) {
      if (mine === latest.current) setError(errorText(failure));
    }
  }, []);

  useEffect(() => {
    if (!enabled) return;
    const first = setTimeout(() => void load(), 0);
    const every = setInterval(() => void load(), POLL_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
      latest.current += 1;
    };
  }, [enabled, refreshKey, load]);

  return { requests, error, setError, popup, setPopup, reload: load };
}
