import { useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import { useSession } from '../api/session';
import { loadBill } from '../bills/api';
import { whoOf, type PaymentEntry } from '../owed/entries';
import { END_HOLD } from '../owed/holdEnded';
import { endHold } from './endHold';
import { Dialog } from '../ui/Dialog';
import { formatMoney } from '../ui/money';
import './endHold.css';

/**
 * Another person's kept payment holds this bill here: an owner or a manager
 * looks at the bill's payments as the main PC holds them now, and ends the
 * hold. Nothing is sent; the presser is told at their next sign-in.
 */
export function EndHoldDialog({ entry, onClose }: { entry: PaymentEntry; onClose: () => void }) {
  const { user } = useSession();
  const [bill, setBill] = useState<Bill | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const [reads, setReads] = useState(0);

  // The bill as the main PC holds it now, read when the dialog opens and on "Read the bill again".
  useEffect(() => {
    let live = true;
    loadBill(entry.billId).then(
      (answer) => live && setBill(answer),
      (failure) => live && setLoadError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [entry.billId, reads]);
  const read = () => {
    setLoadError(null);
    setBill(null);
    setReads((n) => n + 1);
  };

  const end = async () => {
    if (!bill || busy) return;
    setBusy(true);
    setError(null);
    try {
      await endHold(entry, whoOf(user));
      onClose();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  const payments = bill?.payments ?? [];
  return (
    <Dialog title={END_HOLD} onClose={onClose} className="end-hold">
      <p>
        {entry.by.name}'s payment of {entry.text} got no answer: this station does not know whether it was recorded. The bill as the main PC holds it now:
      </p>
      {loadError ? (
        <div className="end-hold__failed">
          <p className="error-text" role="alert">
            The bill could not be read: {loadError}
          </p>
          <button type="button" className="secondary" onClick={read}>
            Read the bill again
          </button>
        </div>
      ) : !bill ? (
        <p className="muted" role="status">
          Reading the bill…
        </p>
      ) : (
        <table className="end-hold__bill" aria-label={`Bill ${bill.invoiceNumber}`}>
          <tbody>
            {payments.length === 0 ? (
              <tr>
                <td colSpan={2}>No payments are recorded on this bill.</td>
              </tr>
            ) : (
              payments.map((p) => (
                <tr key={p.id}>
                  <td>{p.kind === 'refund' ? `Refund · ${p.methodName}` : p.methodName}</td>
                  <td>{p.kind === 'refund' ? `−${formatMoney(p.amountMinor)}` : formatMoney(p.amountMinor)}</td>
                </tr>
              ))
            )}
            <tr className="end-hold__sum">
              <td>Total</td>
              <td>{formatMoney(bill.totalMinor)}</td>
            </tr>
            <tr className="end-hold__sum">
              <td>{bill.status === 'unpaid' ? 'Due' : 'Status'}</td>
              <td>{bill.status === 'unpaid' ? formatMoney(bill.dueMinor) : bill.status.replace('_', ' ')}</td>
            </tr>
          </tbody>
        </table>
      )}
      <p>
        Ending the hold does not send this payment again. If its money is not among the payments above,{' '}
        {!bill || bill.status === 'unpaid' ? 'take it again or give it back' : 'give it back: this bill takes no more payments'}. {entry.by.name} is told when
        they next sign in here.
      </p>
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="button" className="secondary" onClick={onClose}>
          Keep the hold
        </button>
        <button type="button" className="danger" disabled={!bill || busy} onClick={() => void end()}>
          {END_HOLD}
        </button>
      </div>
    </Dialog>
  );
}
