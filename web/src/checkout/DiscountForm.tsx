import { BadgePercent, Ban, HandCoins, IndianRupee, Percent, Ticket } from 'lucide-react';
import { useState, type FormEvent, type ReactNode } from 'react';
import { ApiError, errorText } from '../api/client';
import { ApprovalBox, emptyApproval, permissionFromMessage, requestApproval, type Approval } from '../api/approvals';
import type { AdjustBillRequest, Bill } from '../api/contract/bills';
import { useSession } from '../api/session';
import { answerMayBeLost, writeOrRecheck } from '../api/lostAnswer';
import { adjustBill, loadBill } from '../bills/api';
import { Field } from '../ui/Field';
import { formatMoney } from '../ui/money';
import { adjustShows, canApply, discountChoice, discountStart, type DiscountMode } from './discount';
import type { ServiceEstimate } from './estimate';

export interface DiscountFormProps {
  bill: Bill;
  estimate: ServiceEstimate | null;
  /** The discount a cashier may give alone, in percent. */
  limitPercent: number;
  onAdjusted: (bill: Bill) => void;
}

const limitText = (percent: number) => String(Math.round(percent * 100) / 100);

/** Gives, changes or removes the discount of an unpaid bill and adds or drops the service charge. */
export function DiscountForm({ bill, estimate, limitPercent, onAdjusted }: DiscountFormProps) {
  const { can } = useSession();
  const start = discountStart(bill);
  const [mode, setMode] = useState<DiscountMode>(start.mode);
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(start.value);
  const [reason, setReason] = useState(bill.discountReason ?? '');
  const [voucher, setVoucher] = useState(start.voucher);
  const [ticked, setTicked] = useState(bill.serviceChargeMinor > 0);
  const [manager, setManager] = useState<string | null>(null);
  const [approval, setApproval] = useState<Approval>(emptyApproval);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // An adjust without an answer, with the bill at its press: a bill shown later that holds it ends the failure.
  const [unsure, setUnsure] = useState<{ before: Bill; sent: AdjustBillRequest } | null>(null);

  const mayDiscount = can('bills.discount') || can('bills.discount_large');
  const modes: { mode: DiscountMode; label: string; icon: ReactNode }[] = [
    { mode: 'none', label: 'No discount', icon: <Ban size={16} aria-hidden="true" /> },
    ...(mayDiscount
      ? [
          { mode: 'percent' as const, label: 'Discount %', icon: <Percent size={16} aria-hidden="true" /> },
          { mode: 'amount' as const, label: 'Discount ₹', icon: <IndianRupee size={16} aria-hidden="true" /> },
        ]
      : []),
    { mode: 'voucher', label: 'Voucher', icon: <Ticket size={16} aria-hidden="true" /> },
  ];

  const settle = (answer: Bill) => {
    const next = discountStart(answer);
    setUnsure(null);
    setError(null);
    setManager(null);
    setApproval(emptyApproval);
    setDone(answer.discountMinor > 0 ? `Discount of ${formatMoney(answer.discountMinor)} applied.` : `Amount due ${formatMoney(answer.dueMinor)}.`);
    setEditing(false);
    setMode(next.mode);
    setValue(next.value);
    setVoucher(next.voucher);
  };
  // The checkout has the bill already when it came in again (a notice, a reload) holding what was sent.
  if (unsure && bill !== unsure.before && adjustShows(unsure.before, bill, unsure.sent)) settle(bill);

  const choose = (next: DiscountMode) => {
    setMode(next);
    setEditing(next !== 'none');
    setManager(null);
    setApproval(emptyApproval);
    setError(null);
    setDone(null);
  };

  const hasDiscount = bill.discountMinor > 0 || !!bill.voucherCode;
  const ready = canApply(
    { mode, editing, value, voucher, serviceTicked: ticked, managerNeeded: manager !== null, managerFilled: approval.username.trim() !== '' && approval.pin !== '' },
    bill,
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !ready) return;
    let discount = null;
    if (mode === 'percent' || mode === 'amount') {
      discount = discountChoice(mode, value, reason);
      if (!discount) {
        setError('Enter a valid discount.');
        return;
      }
    }
    setBusy(true);
    setError(null);
    setDone(null);
    setUnsure(null);
    const before = bill;
    const body: AdjustBillRequest = { serviceCharge: estimate !== null && ticked };
    try {
      if (discount) body.discount = discount;
      if (mode === 'voucher') body.voucherCode = voucher.trim();
      if (manager) body.approvalToken = await requestApproval(manager, approval, reason.trim() || 'Discount given');
      // After a lost answer the bill read back says whether it holds what was sent.
      const answer = await writeOrRecheck(
        () => adjustBill(before.id, body),
        async () => {
          const now = await loadBill(before.id);
          return adjustShows(before, now, body) ? now : null;
        },
        { maybe: 'the bill may have been changed', check: 'Look at the bill before you apply it again.' },
      );
      settle(answer);
      onAdjusted(answer);
    } catch (failure) {
      if (failure instanceof ApiError && failure.code === 'APPROVAL_REQUIRED') {
        setManager(permissionFromMessage(failure.message, 'bills.discount_large'));
      }
      if (answerMayBeLost(failure)) setUnsure({ before, sent: body });
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const valueField = mode === 'percent' || mode === 'amount';
  return (
    <form className="discount-form" aria-label="Discount and service charge" onSubmit={submit} noValidate>
      <fieldset>
        <legend>
          <BadgePercent size={18} aria-hidden="true" /> Discount
          {done && (
            <span className="discount-form__done" role="status">
              {done}
            </span>
          )}
        </legend>
        <div className="choice-bar discount-form__modes" role="radiogroup" aria-label="Discount">
          {modes.map((m) => (
            <button
              key={m.mode}
              type="button"
              role="radio"
              aria-checked={mode === m.mode}
              className={`choice-bar__option${mode === m.mode ? ' choice-bar__option--on' : ''}`}
              onClick={() => choose(m.mode)}
            >
              {m.icon} {m.label}
            </button>
          ))}
        </div>
        {editing && valueField && (
          <div className="discount-form__fields">
            <Field id="discount-value" label={mode === 'percent' ? 'Discount (%)' : 'Discount amount'} required hint={`Above ${limitText(limitPercent)}% needs a manager.`}>
              <input
                id="discount-value"
                type="text"
                inputMode="decimal"
                required
                value={value}
                onChange={(e) => {
                  setValue(e.target.value);
                  setManager(null);
                }}
              />
            </Field>
            <Field id="discount-reason" label="Reason (optional)">
              <input id="discount-reason" type="text" placeholder="e.g. regular guest" value={reason} onChange={(e) => setReason(e.target.value)} />
            </Field>
          </div>
        )}
        {editing && mode === 'voucher' && (
          <Field id="voucher-code" label="Voucher code" required>
            <input id="voucher-code" type="text" required value={voucher} onChange={(e) => setVoucher(e.target.value.toUpperCase())} />
          </Field>
        )}
        {estimate && (
          <label className="service-box">
            <input type="checkbox" checked={ticked} onChange={(e) => setTicked(e.target.checked)} />
            <HandCoins size={18} aria-hidden="true" />
            <span>
              <b>Add service charge</b> · about {formatMoney(estimate.estimateMinor)} + GST ({estimate.rates.join(', ')})
              <small>Optional: add it only if the customer agrees.</small>
            </span>
          </label>
        )}
        {manager && <ApprovalBox idPrefix="discount" value={approval} onChange={setApproval} />}
        {error && <p className="error-text">{error}</p>}
        <button type="submit" className="discount-form__apply" disabled={busy || !ready}>
          {busy ? 'Working it out…' : mode === 'none' && hasDiscount ? 'Remove the discount' : 'Apply'}
        </button>
      </fieldset>
    </form>
  );
}
