import { useEffect, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { Bill, PaymentMethod } from '../api/contract/bills';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { parseMoney } from '../ui/money';
import { MayHaveRecorded, NotSent, unreadText, writeAfterLook } from '../api/lostAnswer';
import { useSession } from '../api/session';
import { ownShiftReader } from '../shifts/ownShift';
import { MayHaveRecordedNote, NotSentNote } from '../ui/MayHaveRecordedNote';
import { loadBill, loadBilling, saveTip } from './api';
import { TIPS_LABEL, tipSince, type BillAndShift } from './billRules';
import './bills.css';

/** A tip recorded against the bill; it is not a sale. */
export function TipDialog({
  bill,
  onClose,
  onSaved,
}: {
  bill: Pick<Bill, 'id' | 'invoiceNumber'>;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { can } = useSession();
  const [methods, setMethods] = useState<PaymentMethod[]>([]);
  const [methodId, setMethodId] = useState('pm-cash');
  const [amount, setAmount] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const [notSent, setNotSent] = useState<NotSent | null>(null);

  useEffect(() => {
    let live = true;
    loadBilling().then(
      (config) => live && setMethods(config.paymentMethods.filter((m) => m.isActive && !m.isCredit)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  // The first choice may name a method this restaurant lacks, and a failed list has none: no tip without a real method.
  const methodKnown = methods.some((m) => m.id === methodId);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !methodKnown) return;
    const value = parseMoney(amount);
    if (value === null || value <= 0) {
      setError('Enter the tip amount.');
      return;
    }
    setBusy(true);
    setError(null);
    setUnsure(null);
    setNotSent(null);
    try {
      // A tip carries nothing of its own: a lost answer is judged by the presser's own shift (a cash tip) and the
      // bill's tips as read at the press, and nothing is sent unless that read succeeded.
      const ownShift = ownShiftReader(can('bills.settle'));
      const cash = methods.find((m) => m.id === methodId)?.kind === 'cash';
      await writeAfterLook<BillAndShift, unknown>(
        async () => {
          const [now, shift] = await Promise.all([loadBill(bill.id), ownShift()]);
          return { bill: now, shift };
        },
        () => saveTip(bill.id, value, methodId),
        (before, now) => tipSince(before, now, { amountMinor: value, cash }),
        (before) => unreadText(TIPS_LABEL, before.bill.tipsMinor ?? 0),
      );
      onSaved();
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) setUnsure(failure);
      else if (failure instanceof NotSent) setNotSent(failure);
      else setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Tip for ${bill.invoiceNumber}`} onClose={onClose}>
      <form onSubmit={submit} noValidate>
        <Field id="tip-amount" label="Tip (₹)" required>
          <input id="tip-amount" type="text" inputMode="decimal" required autoFocus value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field id="tip-method" label="Paid by">
          <select id="tip-method" value={methodKnown ? methodId : ''} onChange={(e) => setMethodId(e.target.value)}>
            {!methodKnown && <option value="">Choose…</option>}
            {methods.map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
          </select>
        </Field>
        <p className="muted">Tips are not sales and have no GST. Cash tips are counted in your drawer.</p>
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Save tip again" />}
        {notSent && <NotSentNote notSent={notSent} busy={busy || !methodKnown} />}
        {error && <p className="error-text">{error}</p>}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy || !methodKnown}>
            {unsure ? 'Save tip again' : 'Save tip'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
