import { useEffect, useState } from 'react';
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { errorText } from '../api/client';
import { useSession } from '../api/session';
import { whoOf, type ReturnEntry } from '../owed/entries';
import { claimClosed } from '../owed/qrEntries';
import { useOwedEntries } from '../owed/record';
import { ReturnNotice } from '../owed/ReturnNotice';
import { ClaimedQrNotice } from './ClaimedQrNotice';
import { isSettledClaim, verifiedOverAsk } from './qrClaims';
import { OverAskAlert } from './OverAskAlert';
import { loadUpiRequest } from './upiApi';
import './staleQr.css';

export const SETTLED_QR_POLL_MS = 3000;

/**
 * The bill's UPI QR as the settled side must mention it: money this station
 * still has to give back for it (until the cashier says it went back), one
 * verified for more than its payment recorded, or one the customer says
 * they paid after the bill was settled another way.
 */
export function SettledQr({ bill }: { bill: Pick<Bill, 'id' | 'payments'> }) {
  const { user } = useSession();
  const [request, setRequest] = useState<UpiRequest | null>(null);
  const [round, setRound] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [unread, setUnread] = useState(false);
  const returns = useOwedEntries().filter((e): e is ReturnEntry => e.kind === 'return' && e.billId === bill.id);
  const claimed = isSettledClaim(request);

  useEffect(() => {
    let current = true;
    const load = () =>
      loadUpiRequest(bill.id).then(
        (q) => {
          if (!current) return;
          setRequest(q);
          setUnread(false);
        },
        () => current && setUnread(true),
      );
    void load();
    // A claim may be closed at another station meanwhile; a failed read is tried again.
    const timer = claimed || unread ? setInterval(() => void load(), SETTLED_QR_POLL_MS) : null;
    return () => {
      current = false;
      if (timer) clearInterval(timer);
    };
  }, [bill.id, claimed, unread, round]);

  if (returns.length > 0) {
    return (
      <>
        {returns.map((entry) => (
          <ReturnNotice key={entry.id} entry={entry} />
        ))}
      </>
    );
  }
  if (claimed) {
    return (
      <>
        <ClaimedQrNotice
          request={request}
          onClosed={(answer) => {
            setRequest(answer);
            setError(null);
            claimClosed(answer, whoOf(user)).then(
              () => setRound((n) => n + 1),
              (failure: unknown) => setError(errorText(failure)),
            );
          }}
        />
        {error && <p className="error-text">{error}</p>}
      </>
    );
  }
  const over = verifiedOverAsk(request, bill);
  if (!over) return null;
  return <OverAskAlert asked={over.asked} due={over.due} />;
}
