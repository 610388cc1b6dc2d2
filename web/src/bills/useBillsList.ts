import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { BillSummary } from '../api/contract/bills';
import { loadBills } from './api';

export const LIST_DELAY_MS = 200;

/**
 * The bills of a day (or of a search over all days), loaded 200 ms after the
 * last change; only the newest request counts. A failure keeps the last list.
 */
export function useBillsList(date: string, search: string, refreshKey: unknown) {
  const [bills, setBills] = useState<BillSummary[]>([]);
  const [error, setError] = useState<string | null>(null);
  /** An answer (or a failure) came: before it, an empty list means nothing yet. */
  const [loaded, setLoaded] = useState(false);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      loadBills(date, search).then(
        (list) => {
          if (!current) return;
          setBills(list);
          setError(null);
          setLoaded(true);
        },
        (failure) => {
          if (!current) return;
          setError(errorText(failure));
          setLoaded(true);
        },
      );
    }, LIST_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [date, search, refreshKey, round]);

  const reload = useCallback(() => setRound((n) => n + 1), []);
  return { bills, loaded, error, setError, reload };
}
