import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import { ApprovalBox, emptyApproval, requestApproval, type Approval } from '../api/approvals';
import type { Bill } from '../api/contract/bills';
import { useSession } from '../api/session';
import { writeOrRecheck } from '../api/lostAnswer';
import { loadBill, voidBill } from '../bills/api';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';

/** Voids an unpaid bill (with a manager's approval when the user may not); the order opens again. */
export function VoidBillDialog({ bill, onClose, onVoided }: { bill: Pick<Bill, 'id' | 'invoiceNumber'>; onClose: () => void; onVoided: () => void }) {
  const { can } = useSession();
  const needsManager = !can('bills.void');
  const [reason, setReason] = useState('');
  const [approval, setApproval] = useState<Approval>(emptyApproval);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const blocked = busy || reason.trim().length < 3 || (needsManager && (approval.username.trim() === '' || approval.pin === ''));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blocked) return;
    setBusy(true);
    setError(null);
    try {
      const token = needsManager ? await requestApproval('bills.void', approval, reason) : undefined;
      await writeOrRecheck<unknown>(
        () => voidBill(bill.id, reason, token),
        async () => {
          const now = await loadBill(bill.id);
          return now.status === 'void' ? now : null;
        },
        { maybe: 'the bill may have been voided', check: 'Look at the bill before you void it again.' },
      );
      onClose();
      onVoided();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Void bill ${bill.invoiceNumber}`} onClose={onClose}>
      <form onSubmit={submit} noValidate>
        <p className="notice">
          The bill keeps its number and is marked void; the order opens again so it can be changed and billed again. This is recorded in the audit log.
        </p>
        <Field id="void-reason" label="Reason" required>
          <input id="void-reason" type="text" required placeholder="e.g. guest added dessert" value={reason} onChange={(e) => setReason(e.target.value)} autoFocus />
        </Field>
        {needsManager && <ApprovalBox idPrefix="void" value={approval} onChange={setApproval} />}
        {error && <p className="error-text">{error}</p>}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Keep bill
          </button>
          <button type="submit" className="danger" disabled={blocked}>
            Void bill
          </button>
        </div>
      </form>
    </Dialog>
  );
}
