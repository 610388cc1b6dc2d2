import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { ShopRefund } from '../api/contract/shop';
import { useSession } from '../api/session';
import { TableCard } from '../tables/TableCard';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney } from '../ui/money';
import { refundDone } from './api';

/** Money a customer paid online for an order that was not made: a card until staff have returned it. */
export function AppRefundCard({ refund, onChanged }: { refund: ShopRefund; onChanged: () => Promise<void> | void }) {
  const [open, setOpen] = useState(false);
  const due = formatMoney(refund.refundDueMinor);
  return (
    <>
      <TableCard
        name={`Refund #${refund.number}`}
        state="pending"
        amount={due}
        meta={`Return to the customer · ${refund.providerLabel}`}
        label="Refund due"
        ariaLabel={`Refund due for order ${refund.number}: ${due}`}
        onClick={() => setOpen(true)}
      />
      {open && (
        <AppRefundDialog
          refund={refund}
          onClose={() => setOpen(false)}
          onDone={() => {
            setOpen(false);
            void onChanged();
          }}
        />
      )}
    </>
  );
}

export function AppRefundDialog({ refund, onClose, onDone }: { refund: ShopRefund; onClose: () => void; onDone: () => void }) {
  const { can } = useSession();
  const manage = can('online_orders.manage');
  const [note, setNote] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (running || !manage) return;
    setRunning(true);
    setError(null);
    try {
      await refundDone(refund.id, note.trim());
      onDone();
    } catch (failure) {
      setError(errorText(failure));
      setRunning(false);
    }
  };

  return (
    <Dialog title={`Refund for order #${refund.number}`} onClose={onClose}>
      <form onSubmit={(e) => void submit(e)}>
        <p className="attention" role="note">
          <span>
            The customer paid {formatMoney(refund.amountMinor)} online with {refund.providerLabel}. Return <b>{formatMoney(refund.refundDueMinor)}</b> to them.
          </span>
        </p>
        <p className="guest-note">{refund.refundReason}</p>
        <p className="guest-note">Return it in your UPI app or {refund.providerLabel}'s dashboard (Tavolen does not send money), then press Refunded.</p>
        {manage && (
          <Field id="refund-note" label="How you returned it (optional)">
            <input id="refund-note" maxLength={200} disabled={running} placeholder="For example: sent back in PhonePe" value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
        )}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={running} onClick={onClose}>
            Close
          </button>
          {manage && (
            <button type="submit" disabled={running}>
              Refunded
            </button>
          )}
        </div>
      </form>
    </Dialog>
  );
}
