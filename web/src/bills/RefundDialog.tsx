import { useEffect, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import { ApprovalBox, emptyApproval, requestApproval, type Approval } from '../api/approvals';
import type { Bill, PaymentMethod, RefundRequest } from '../api/contract/bills';
import { useSession } from '../api/session';
import { useShift } from '../shifts/ShiftContext';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney, minorToPlain, parseMoney } from '../ui/money';
import { MayHaveRecorded, NotSent, unreadText, writeAfterLook } from '../api/lostAnswer';
import { MayHaveRecordedNote, NotSentNote } from '../ui/MayHaveRecordedNote';
import { loadBill, loadBilling, refundBill } from './api';
import { REFUNDED_LABEL, refundSince, type BillAndShift } from './billRules';
import { ownShiftReader } from '../shifts/ownShift';
import './bills.css';

/** Money back to the customer, up to what was paid and not yet refunded. */
export function RefundDialog({
  bill,
  refundable,
  onClose,
  onRefunded,
}: {
  bill: Pick<Bill, 'id' | 'invoiceNumber' | 'payments'>;
  refundable: number;
  onClose: () => void;
  onRefunded: (bill: Bill) => void;
}) {
  const { can } = useSession();
  const { current } = useShift();
  const needsManager = !can('bills.refund');
  const [methods, setMethods] = useState<PaymentMethod[]>([]);
  const [methodId, setMethodId] = useState('');
  const [amount, setAmount] = useState(minorToPlain(refundable));
  const [reason, setReason] = useState('');
  const [approval, setApproval] = useState<Approval>(emptyApproval);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const [notSent, setNotSent] = useState<NotSent | null>(null);

  useEffect(() => {
    let live = true;
    loadBilling().then(
      (config) => {
        if (!live) return;
        const active = config.paymentMethods.filter((m) => m.isActive);
        const paidWith = bill.payments.find((p) => p.kind === 'payment')?.methodName;
        setMethods(active);
        setMethodId((active.find((m) => m.name === paidWith) ?? active[0])?.id ?? '');
      },
      (failure) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [bill.payments]);

  const blocked = busy || reason.trim().length < 3 || methodId === '' || (needsManager && (approval.username.trim() === '' || approval.pin === ''));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blocked) return;
    const value = parseMoney(amount);
    if (value === null || value <= 0 || value > refundable) {
      setError(`Enter an amount up to ${formatMoney(refundable)}.`);
      return;
    }
    setBusy(true);
    setError(null);
    setUnsure(null);
    setNotSent(null);
    try {
      const body: RefundRequest = { methodId, amountMinor: value, reason };
      const asked = { methodName: methods.find((m) => m.id === methodId)?.name ?? '', amountMinor: value };
      // A refund carries nothing of its own: a lost answer is judged by the presser's own shift (and the bill) as
      // read at the press, and nothing is sent unless that read succeeded. The approval comes after it: it is used
      // up by the refund.
      const ownShift = ownShiftReader(can('bills.settle'));
      const look = async (): Promise<BillAndShift> => {
        const [now, shift] = await Promise.all([loadBill(bill.id), ownShift()]);
        return { bill: now, shift };
      };
      const refunded = await writeAfterLook<BillAndShift, Bill>(
        look,
        async () => {
          if (needsManager) body.approvalToken = await requestApproval('bills.refund', approval, reason);
          return refundBill(bill.id, body);
        },
        (before, now) => refundSince(before, now, asked),
        (before) => unreadText(REFUNDED_LABEL, before.bill.refundedMinor),
      );
      onRefunded(refunded);
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) setUnsure(failure);
      else if (failure instanceof NotSent) setNotSent(failure);
      else setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Refund ${bill.invoiceNumber}`} onClose={onClose}>
      <form onSubmit={submit} noValidate>
        {current !== null && current.shift === null && <p className="notice">Open your shift first — refunds come out of your cash drawer.</p>}
        <Field id="refund-amount" label="Amount" required hint={`Up to ${formatMoney(refundable)}`}>
          <input id="refund-amount" type="text" inputMode="decimal" required value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field id="refund-method" label="Refund by" required>
          <select id="refund-method" required value={methodId} onChange={(e) => setMethodId(e.target.value)}>
            {methods.map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
          </select>
        </Field>
        <Field id="refund-reason" label="Reason" required>
          <input id="refund-reason" type="text" required value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        {needsManager && <ApprovalBox idPrefix="refund" value={approval} onChange={setApproval} />}
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Refund again" />}
        {notSent && <NotSentNote notSent={notSent} busy={blocked} />}
        {error && <p className="error-text">{error}</p>}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Back
          </button>
          <button type="submit" className="danger" disabled={blocked}>
            {unsure ? 'Refund again' : 'Refund'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
