import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { parseMoney } from '../ui/money';
import { moveCash } from './drawerApi';
import { MoneyField } from './MoneyField';

/** Cash put into or taken out of the drawer during the shift, with the reason. */
export function CashMoveDialog({ shiftId, kind, onClose }: { shiftId: string; kind: 'in' | 'out'; onClose: () => void }) {
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState('');
  const [amountError, setAmountError] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const title = kind === 'in' ? 'Cash in' : 'Cash out';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || reason.trim() === '') return;
    const amountMinor = amount.trim() === '' ? null : parseMoney(amount);
    if (amountMinor === null || amountMinor === 0) {
      setAmountError('Enter an amount.');
      return;
    }
    setAmountError(null);
    setFailure(null);
    setBusy(true);
    try {
      await moveCash(shiftId, { kind, amountMinor, reason });
      onClose();
    } catch (error) {
      setFailure(errorText(error));
      setBusy(false);
    }
  };

  return (
    <Dialog title={title} onClose={onClose} className="dialog--narrow">
      <form className="shift-form" onSubmit={submit} noValidate>
        <MoneyField id={`cash-${kind}-amount`} label="Amount" value={amount} onChange={setAmount} error={amountError} autoFocus />
        <Field id={`cash-${kind}-reason`} label="Reason" required>
          <input
            id={`cash-${kind}-reason`}
            type="text"
            required
            maxLength={200}
            placeholder={kind === 'in' ? 'e.g. change from bank' : 'e.g. vegetables'}
            value={reason}
            onChange={(e) => setReason(e.target.value)}
          />
        </Field>
        {failure && (
          <p className="shift-form__error" role="alert">
            {failure}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Back
          </button>
          <button type="submit" disabled={busy || reason.trim() === ''}>
            Record
          </button>
        </div>
      </form>
    </Dialog>
  );
}
