import { Receipt } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import type { Order } from '../api/contract/orders';
import { checkingText, writeOrRepeat } from '../api/lostAnswer';
import { requestFor, type KeptRequest } from '../api/requestId';
import { loadBill, makeBill } from '../bills/api';
import { formatMoney } from '../ui/money';
import { billPreview, billRequestKey, billUnreadText, heldItems, heldText, voidSinceText } from './makeBill';

export interface MakeBillFormProps {
  order: Order;
  /** True when the order has held items: the cashier confirms first. */
  confirm: boolean;
  onCancel: () => void;
  onMade: (bill: Bill) => void;
}

/** Turns the order into a bill, at once or after the cashier confirms what stays on hold. */
export function MakeBillForm({ order, confirm, onCancel, onMade }: MakeBillFormProps) {
  // One id for every attempt on this order, so a repeat cannot make a second bill.
  const kept = useRef<KeptRequest | null>(null);
  // The request already sent once: a press again with it is answered as the first was, whatever became of that bill since.
  const sent = useRef<string | null>(null);
  const [busy, setBusy] = useState(!confirm);
  const [error, setError] = useState<string | null>(null);
  const started = useRef(false);
  const alive = useRef(true);
  const orderRef = useRef(order);
  useEffect(() => {
    orderRef.current = order;
  });

  async function make() {
    setBusy(true);
    setError(null);
    const { requestId } = (kept.current = requestFor(kept.current, billRequestKey(orderRef.current)));
    let repeated = sent.current === requestId;
    sent.current = requestId;
    try {
      // No answer: the same request goes once more; the main PC makes one bill for it at most.
      const answer = await writeOrRepeat(() => makeBill(orderRef.current, requestId), 'the bill was made', undefined, () => {
        repeated = true;
        if (alive.current) setError(checkingText('the bill may have been made'));
      });
      // A repeat is answered with the bill the first press made, whatever became of it since: it is read again,
      // and unread it is not shown to take money as it was then.
      const bill = await loadBill(answer.id).catch(() => {
        if (repeated) throw new Error(billUnreadText(answer.invoiceNumber));
        return answer;
      });
      if (bill.status === 'void') {
        kept.current = null;
        throw new Error(voidSinceText(bill.invoiceNumber));
      }
      if (alive.current) onMade(bill);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setBusy(false);
    }
  }

  useEffect(() => {
    alive.current = true;
    // Once per opening of the form, however often the effect runs.
    if (!confirm && !started.current) {
      started.current = true;
      void make();
    }
    return () => {
      alive.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (!confirm) {
    if (error && !busy) {
      return (
        <div className="make-bill">
          <p className="error-text">{error}</p>
          <div className="dialog__actions">
            <button type="button" className="secondary" onClick={onCancel}>
              Close
            </button>
            <button type="button" disabled={busy} onClick={() => void make()}>
              Try again
            </button>
          </div>
        </div>
      );
    }
    return (
      <p className="make-bill make-bill--busy" role="status">
        {error ?? 'Making the bill…'}
      </p>
    );
  }

  const { count, subtotal } = billPreview(order);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) void make();
  };
  return (
    <form className="make-bill" onSubmit={submit} noValidate>
      <div className="make-bill__summary">
        <Receipt size={28} aria-hidden="true" />
        <div>
          <p className="make-bill__count">{count} items</p>
          <p className="muted">The discount is chosen on the next screen</p>
        </div>
        <div className="make-bill__subtotal">
          <span>Subtotal</span> <b>{formatMoney(subtotal)}</b>
        </div>
      </div>
      <p className="make-bill__held" role="note">
        {heldText(heldItems(order))}
      </p>
      {error && <p className="error-text">{error}</p>}
      <div className="dialog__actions">
        <button type="button" className="secondary" disabled={busy} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" disabled={busy}>
          {busy ? 'Making bill…' : 'Make bill'}
        </button>
      </div>
    </form>
  );
}
