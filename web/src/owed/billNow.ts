import { useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import { loadBill } from '../bills/api';

/** How often a notice that names what a bill holds reads it again while it is shown. */
export const BILL_READ_MS = 10_000;

/**
 * The bill as the main PC holds it now, for a notice that tells it: read when
 * shown and again while it stays, never a copy kept from before. A read
 * that fails leaves no bill, only why.
 */
export function useBillNow(billId: string): { bill: Bill | null; error: string | null; readAgain: () => void } {
  const [bill, setBill] = useState<Bill | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reads, setReads] = useState(0);
  useEffect(() => {
    let live = true;
    const read = () =>
      loadBill(billId).then(
        (now) => {
          if (!live) return;
          setBill(now);
          setError(null);
        },
        (failure) => {
          if (!live) return;
          setBill(null);
          setError(errorText(failure));
        },
      );
    void read();
    const timer = setInterval(() => void read(), BILL_READ_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [billId, reads]);
  return { bill, error, readAgain: () => setReads((n) => n + 1) };
}
