import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { ShiftReport } from '../api/contract/shifts';
import { MayHaveRecorded, NotSent, ownTotalSince, unreadText, writeAfterLook } from '../api/lostAnswer';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { MayHaveRecordedNote, NotSentNote } from '../ui/MayHaveRecordedNote';
import { parseMoney } from '../ui/money';
import { loadShiftReport, moveCash } from './drawerApi';
import { MoneyField } from './MoneyField';

/** Cash put into or taken out of the drawer during the shift, with the reason. */
export function CashMoveDialog({ shiftId, kind, onClose }: { shiftId: string; kind: 'in' | 'out'; onClose: () => void }) {
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState('');
  const [amountError, setAmountError] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const [notSent, setNotSent] = useState<NotSent | null>(null);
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
    setUnsure(null);
    setNotSent(null);
    setBusy(true);
    try {
      // A move carries nothing of its own: a lost answer is judged by the shift's total as read at the press,
      // and nothing is sent unless that read succeeded. Only this cashier moves cash on their shift, but from any
      // screen they are signed in at: a total that moved is told, never taken as this press.
      const total = (report: ShiftReport) => (kind === 'in' ? report.cashInMinor : report.cashOutMinor);
      const label = `${title} on this shift`;
      await writeAfterLook<ShiftReport, unknown>(
        () => loadShiftReport(shiftId),
        () => moveCash(shiftId, { kind, amountMinor, reason }),
        (before, now) => ownTotalSince(label, total(before), total(now), amountMinor),
        (before) => unreadText(label, total(before)),
      );
      onClose();
    } catch (error) {
      if (error instanceof MayHaveRecorded) setUnsure(error);
      else if (error instanceof NotSent) setNotSent(error);
      else setFailure(errorText(error));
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
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Record again" />}
        {notSent && <NotSentNote notSent={notSent} busy={busy || reason.trim() === ''} />}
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
            {unsure ? 'Record again' : 'Record'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
