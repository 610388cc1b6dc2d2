import { useEffect, useState, type FormEvent } from 'react';
import { ArrowRight } from 'lucide-react';
import { errorText } from '../../api/client';
import { ApprovalBox, emptyApproval, requestApproval, type Approval } from '../../api/approvals';
import type { Order } from '../../api/contract/orders';
import type { SwitchPreview } from '../../api/contract/tableOperations';
import { checkingText, StillUnknown, writeOrRepeat } from '../../api/lostAnswer';
import { requestFor, type KeptRequest } from '../../api/requestId';
import { useSession } from '../../api/session';
import { Dialog } from '../../ui/Dialog';
import { Field } from '../../ui/Field';
import { formatMoney } from '../../ui/money';
import { loadDeliveryFee } from '../../delivery/api';
import { loadOrder } from '../api';
import { loadHandSetRules, previewSwitch, switchOrderType } from './api';
import {
  beforeAfter,
  chargeState,
  customerText,
  dishesText,
  feeApprovalNeeded,
  otherType,
  paymentText,
  previewKey,
  previewWait,
  switchBody,
  switchNotHeld,
  switchPermission,
  switchReason,
  switchRequestKey,
  switchTarget,
  typedAgainstNow,
  TOO_LARGE,
  TYPE_NAMES,
  type RulesState,
  type SwitchInputs,
} from './rules';

export const PREVIEW_PAUSE_MS = 300;

/** The switch was answered but what the order holds now could not be read: pressing again unchanged repeats it and reads again. */
class StillUnknownHeld extends Error {}

const approvalReady = (a: Approval) => a.username.trim() !== '' && a.pin !== '';

/** Takeaway to delivery or back, with the main PC's preview of what changes. */
export function SwitchOrderTypeDialog({ order, onClose, onSwitched }: { order: Order; onClose: () => void; onSwitched: () => void }) {
  const { can } = useSession();
  const target = switchTarget(order);
  const [inputs, setInputs] = useState<SwitchInputs>(() => ({
    toType: otherType(target.orderType),
    address: order.deliveryAddress ?? '',
    phone: order.customerPhone ?? '',
    name: order.customerName ?? '',
    charge: '',
    reason: '',
  }));
  // The way the dialog switches is the one it opened for: a switch whose answer was lost
  // turns the order over under it, and pressing again must still mean the same switch.
  const toType = inputs.toType;
  const toName = TYPE_NAMES[toType];
  const [rules, setRules] = useState<RulesState>(toType === 'delivery' ? 'asking' : null);
  const [approval, setApproval] = useState<Approval>(emptyApproval);
  const [feeApproval, setFeeApproval] = useState<Approval>(emptyApproval);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [preview, setPreview] = useState<{ key: string; value: SwitchPreview | null; error: string | null } | null>(null);
  // The last press's request, and whether its outcome is still unknown.
  const [kept, setKept] = useState<KeptRequest | null>(null);
  const [unknown, setUnknown] = useState(false);
  // The order's version when the entries were typed: the switch is made against it.
  const [typedAgainst, setTypedAgainst] = useState(order.version);

  // The rules matter only on the way to delivery; a failure counts as none.
  useEffect(() => {
    if (toType !== 'delivery') return;
    let live = true;
    loadHandSetRules().then(
      (answer) => live && setRules(answer),
      () => live && setRules(null),
    );
    return () => {
      live = false;
    };
  }, [toType]);

  const key = previewKey(target, inputs, rules);
  const requestKey = switchRequestKey(target, inputs, rules, typedAgainst);
  // Unchanged inputs after a press with no answer repeat that request, whatever the preview says now.
  const repeats = unknown && kept?.key === requestKey;

  const wait = previewWait(inputs, rules);
  const previewText = wait === null ? JSON.stringify(switchBody(target, inputs, rules, 'preview', 'preview')) : null;
  useEffect(() => {
    if (previewText === null) return;
    let live = true;
    const timer = setTimeout(() => {
      previewSwitch(target.orderId, JSON.parse(previewText)).then(
        (value) => live && setPreview({ key, value, error: null }),
        (failure) => live && setPreview({ key, value: null, error: errorText(failure) }),
      );
    }, PREVIEW_PAUSE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [previewText, key, target.orderId]);

  const shown = preview?.key === key ? preview : null;
  const charge = chargeState(inputs, rules);
  const permission = switchPermission(target);
  const needsApproval = !can(permission);
  const needsFeeApproval = feeApprovalNeeded(charge, rules, can);
  const chargeBlocks = charge !== null && charge.kind !== 'ok';
  const ready =
    !busy &&
    (shown?.value != null || repeats) &&
    (!needsApproval || approvalReady(approval)) &&
    (!needsFeeApproval || approvalReady(feeApproval)) &&
    !chargeBlocks;

  const set = (patch: Partial<SwitchInputs>) => {
    setInputs((old) => ({ ...old, ...patch }));
    setTypedAgainst((before) => typedAgainstNow(target, toType, before));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setBusy(true);
    setError(null);
    setUnknown(false);
    const request = requestFor(kept, requestKey);
    setKept(request);
    const reason = switchReason(inputs.reason);
    const body = switchBody(target, inputs, rules, request.requestId, reason);
    try {
      if (needsApproval) body.approvalToken = await requestApproval(permission, approval, reason);
      if (needsFeeApproval) body.feeApprovalToken = await requestApproval(rules.approvalPermission, feeApproval, reason);
      // No answer: the same request goes once more; the main PC switches the order once for it.
      await writeOrRepeat(() => switchOrderType(target.orderId, body), 'the order was switched', undefined, () =>
        setError(checkingText('the order may have been switched')),
      );
      // A repeat is answered as the first press was, whatever happened since: done only when the order holds the switch.
      let notHeld: string | null;
      try {
        const now = await loadOrder(target.orderId);
        const fee = body.deliveryFeeMinor === undefined ? null : ((await loadDeliveryFee(target.orderId)).details?.feeMinor ?? null);
        notHeld = switchNotHeld(target, body, now, fee);
      } catch {
        throw new StillUnknownHeld(`What order #${target.orderNumber} holds now could not be read. Press Switch to ${toName} again to check it.`);
      }
      if (notHeld !== null) {
        setKept(null);
        throw new Error(notHeld);
      }
      onSwitched();
    } catch (failure) {
      setUnknown(failure instanceof StillUnknown || failure instanceof StillUnknownHeld);
      setError(errorText(failure));
      setBusy(false);
    }
  };

  const delivery = toType === 'delivery';
  return (
    <Dialog title={`Switch order #${target.orderNumber} to ${toName}`} onClose={onClose} className="switch-dialog">
      <form onSubmit={(e) => void submit(e)}>
        <dl className="switch-facts">
          <dt>Order</dt>
          <dd>#{target.orderNumber}</dd>
          <dt>Customer</dt>
          <dd>{customerText(target)}</dd>
          <dt>Payment</dt>
          <dd>{paymentText(target)}</dd>
          <dt>Change</dt>
          <dd className="switch-facts__change">
            <span className={`type-badge type-badge--${otherType(toType)}`}>{TYPE_NAMES[otherType(toType)]}</span>
            <ArrowRight size={16} aria-label="to" />
            <span className={`type-badge type-badge--${toType}`}>{toName}</span>
          </dd>
        </dl>
        {delivery && (
          <div className="switch-fields">
            <Field id="switch-address" label="Delivery address" required>
              <textarea id="switch-address" rows={2} maxLength={300} required value={inputs.address} onChange={(e) => set({ address: e.target.value })} />
            </Field>
            <Field id="switch-phone" label="Contact number" required>
              <input id="switch-phone" type="tel" maxLength={30} required value={inputs.phone} onChange={(e) => set({ phone: e.target.value })} />
            </Field>
            <Field id="switch-name" label="Customer name">
              <input id="switch-name" type="text" maxLength={80} value={inputs.name} onChange={(e) => set({ name: e.target.value })} />
            </Field>
          </div>
        )}
        {charge?.kind === 'not_allowed' && (
          <p className="switch-alert" role="alert">
            This restaurant charges delivery by road distance, and a charge cannot be typed here (
            <strong>the owner has not allowed it in Settings, Delivery charges</strong>), so this order cannot be switched to Delivery.
          </p>
        )}
        {charge !== null && charge.kind !== 'not_allowed' && (
          <div className="switch-charge">
            <p className="muted">
              This restaurant charges delivery by road distance. An order made at the counter has no road distance, so enter the delivery charge for this
              order.
            </p>
            <Field id="switch-charge" label="Delivery charge" required error={charge.kind === 'too_large' ? TOO_LARGE : undefined}>
              <input
                id="switch-charge"
                type="text"
                inputMode="decimal"
                required
                placeholder="30.00 (0 for a free delivery)"
                value={inputs.charge}
                aria-invalid={charge.kind === 'too_large' || undefined}
                onChange={(e) => set({ charge: e.target.value })}
              />
            </Field>
          </div>
        )}
        <Field id="switch-reason" label="Reason for the change (optional)">
          <input id="switch-reason" type="text" maxLength={200} value={inputs.reason} onChange={(e) => set({ reason: e.target.value })} />
        </Field>
        {shown?.error ? (
          <p className="switch-alert" role="alert">
            {shown.error}
          </p>
        ) : shown?.value ? (
          <PreviewFacts preview={shown.value} toType={toType} />
        ) : (
          wait !== '' && <p className="muted switch-wait">{wait ?? 'Working out the new total…'}</p>
        )}
        {needsApproval && <ApprovalBox idPrefix="switch-approval" value={approval} onChange={setApproval} />}
        {needsFeeApproval && (
          <>
            <p className="muted">The delivery charge needs a manager&apos;s approval too.</p>
            <ApprovalBox idPrefix="switch-fee-approval" value={feeApproval} onChange={setFeeApproval} />
          </>
        )}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={!ready}>
            {busy ? 'Switching…' : `Switch to ${toName}`}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

function PreviewFacts({ preview: p, toType }: { preview: SwitchPreview; toType: 'takeaway' | 'delivery' }) {
  return (
    <section className="switch-preview" aria-label="What changes">
      <h3>What changes</h3>
      <dl>
        <dt>Current total</dt>
        <dd>{formatMoney(p.currentTotalMinor)}</dd>
        <dt>Revised total</dt>
        <dd>
          <strong>{formatMoney(p.revisedTotalMinor)}</strong>
        </dd>
        <dt>Delivery charge</dt>
        <dd>{beforeAfter(p.feeBeforeMinor, p.feeAfterMinor)}</dd>
        {p.linesRepriced > 0 && (
          <>
            <dt>Prices</dt>
            <dd>{dishesText(p.linesRepriced, toType)}</dd>
          </>
        )}
        {!p.settled && (
          <>
            <dt>Still to pay</dt>
            <dd>{`${formatMoney(p.dueBeforeMinor)} → ${formatMoney(p.dueAfterMinor)}`}</dd>
          </>
        )}
        {p.additionalDueMinor > 0 && (
          <>
            <dt className="switch-preview__amber">Additional payment</dt>
            <dd className="switch-preview__amber">{formatMoney(p.additionalDueMinor)}</dd>
          </>
        )}
        {p.refundDueMinor > 0 && (
          <>
            <dt className="switch-preview__amber">Refund due</dt>
            <dd className="switch-preview__amber">{formatMoney(p.refundDueMinor)}</dd>
          </>
        )}
      </dl>
    </section>
  );
}
