import { useEffect, useState } from 'react';
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { ClaimedQrNotice } from './ClaimedQrNotice';
import { isSettledClaim, verifiedOverAsk } from './qrClaims';
import { OverAskAlert } from './OverAskAlert';
import { loadUpiRequest } from './upiApi';
import './staleQr.css';

export const SETTLED_QR_POLL_MS = 3000;

/**
 * The bill's UPI QR as the settled side must mention it: one verified for
 * more than its payment recorded (what to give back), or one the customer
 * says they paid after the bill was settled another way.
 */
export function SettledQr({ bill }: { bill: Pick<Bill, 'id' | 'payments'> }) {
  const [request, setRequest] = useState<UpiRequest | null>(null);
  const [closed, setClosed] = useState<UpiRequest | null>(null);
  const [round, setRound] = useState(0);
  const claimed = isSettledClaim(request);

  useEffect(() => {
    let current = true;
    const load = () =>
      loadUpiRequest(bill.id).then(
        (q) => current && setRequest(q),
        () => undefined,
      );
    void load();
    // A claim may be closed at another station meanwhile.
    const timer = claimed ? setInterval(() => void load(), SETTLED_QR_POLL_MS) : null;
    return () => {
      current = false;
      if (timer) clearInterval(timer);
    };
  }, [bill.id, claimed, round]);

  if (closed) {
    return <ClaimedQrNotice request={closed} closedAsReceived onClosed={() => undefined} onDone={() => setClosed(null)} />;
  }
  if (claimed) {
    return (
      <ClaimedQrNotice
        request={request}
        onClosed={(answer) => {
          setRequest(answer);
          if (answer.status === 'cancelled') setClosed(answer);
        }}
        onDone={() => setRound((n) => n + 1)}
      />
    );
  }
  const over = verifiedOverAsk(request, bill);
  if (!over) return null;
  return <OverAskAlert asked={over.asked} due={over.due} />;
}
