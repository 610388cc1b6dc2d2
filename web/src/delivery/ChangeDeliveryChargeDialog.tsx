import { useRef, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import { ApprovalBox, emptyApproval, requestApproval } from '../api/approvals';
import type { HandSetRules } from '../api/contract/deliveryFee';
import { checkingText, writeOrRepeat } from '../api/lostAnswer';
import type { Order } from '../api/contract/orders';
import { requestFor, type KeptRequest } from '../api/requestId';
import { useSession } from '../api/session';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney, minorToPlain, parseMoney } from '../ui/money';
import { loadDeliveryFee, overrideDeliveryFee } from './api';
import { chargeProblem, chargeRequestKey, notHeldText } from './chargeRules';

/** A delivery charge set by hand, with the reason kept and a manager's approval where the rules ask for it. */
export function ChangeDeliveryChargeDialog({
  order,
  current,
  rules,
  onClose,
  onDone,
}: {
  order: Pick<Order, 'id' | 'version' | 'orderNumber'>;
  current: number;
  rules: HandSetRules;
  onClose: () => void;
  onDone: () => Promise<void>;
}) {
  const { can } = useSession();
  const [typed, setTyped] = useState(() => minorToPlain(current));
  // The charge shown when the new one was typed: the change is made against it.
  const [typedAgainst, setTypedAgainst] = useState(current);
  const [reason, setReason] = useState('');
  const [approval, setApproval] = useState(emptyApproval);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The id of the last press, kept with the charge and reason it sent: pressing again unchanged
  // repeats it, so a lost answer never changes the charge twice; other entries are a new request.
  const kept = useRef<KeptRequest | null>(null);
  const needsApproval = rules.needsApproval && !can(rules.approvalPermission);
  const problem = chargeProblem(typed, reason, current, rules, needsApproval ? approval : null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (running || problem) return;
    setRunning(true);
    setError(null);
    try {
      const approvalToken = needsApproval ? await requestApproval(rules.approvalPermission, approval, reason) : undefined;
      const newFeeMinor = parseMoney(typed)!;
      const { requestId } = (kept.current = requestFor(kept.current, chargeRequestKey(order.id, typed, reason, typedAgainst)));
      // No answer: the same request goes once more; the main PC changes the charge once for it.
      await writeOrRepeat(
        () =>
          overrideDeliveryFee(order.id, {
            expectedVersion: order.version,
            requestId,
            newFeeMinor,
            reason: reason.trim(),
            ...(approvalToken ? { approvalToken } : {}),
          }),
        'the charge was changed',
        undefined,
        () => setError(checkingText('the charge may have been changed')),
      );
      setError(null);
      // A repeat is answered as the first press was, whatever happened since: done only when the order holds this charge.
      const held = (await loadDeliveryFee(order.id)).details?.feeMinor;
      if (held !== newFeeMinor) {
        if (held !== undefined) kept.current = null;
        throw new Error(held === undefined ? 'The charge this order holds now could not be read. Press Change charge again to check it.' : notHeldText(held, newFeeMinor));
      }
      await onDone();
    } catch (failure) {
      setError(errorText(failure));
      setRunning(false);
    }
  };

  return (
    <Dialog title={`Change the delivery charge of order #${order.orderNumber}`} onClose={onClose}>
      <form noValidate onSubmit={(e) => void submit(e)}>
        <p className="muted">
          The charge is {formatMoney(current)} now. A change by hand is kept with the order (who, when, the old and the new charge, and the reason) and shows in the delivery report.
        </p>
        <Field id="charge-new" label="New delivery charge" required>
          <input
            id="charge-new"
            type="text"
            inputMode="decimal"
            required
            value={typed}
            onChange={(e) => {
              setTyped(e.target.value);
              setTypedAgainst(current);
            }}
          />
        </Field>
        <Field id="charge-reason" label="Reason" required>
          <input id="charge-reason" maxLength={200} required placeholder="Road closed, regular customer, …" value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        {needsApproval && <ApprovalBox idPrefix="charge" value={approval} onChange={setApproval} />}
        {problem && reason !== '' && <p className="muted charge-problem">{problem}</p>}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={running} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={running || problem !== null}>
            {running ? 'Saving…' : 'Change charge'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
