import { useState, type FormEvent } from 'react';
import type { ShopOrder } from '../api/contract/shop';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney } from '../ui/money';
import { paidOnline } from './shopText';

/** "Reject order #…", with a warning when the customer already paid online. */
export function RejectAppOrderDialog({
  order,
  busy,
  error,
  onClose,
  onConfirm,
}: {
  order: ShopOrder;
  busy: boolean;
  error: string | null;
  onClose: () => void;
  onConfirm: (reason: string) => void;
}) {
  const [reason, setReason] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onConfirm(reason.trim());
  };
  return (
    <Dialog title={`Reject order #${order.number}`} onClose={onClose}>
      <form onSubmit={submit}>
        {paidOnline(order) && (
          <p className="attention" role="note">
            The customer already paid {formatMoney(order.advance!.amountMinor)} online. If you reject this order, that money is owed back and a Refund card stays here until you
            have returned it.
          </p>
        )}
        <Field id="app-reject-reason" label="Reason (optional, the customer sees it)">
          <input
            id="app-reject-reason"
            maxLength={200}
            autoFocus
            placeholder="For example: we are out of paneer (or leave it empty)"
            value={reason}
            onChange={(e) => setReason(e.target.value)}
          />
        </Field>
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            Keep it
          </button>
          <button type="submit" className="danger" disabled={busy}>
            Reject order
          </button>
        </div>
      </form>
    </Dialog>
  );
}
