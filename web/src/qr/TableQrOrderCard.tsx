import { BellRing } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { TableQrOrder } from '../api/contract/qr';
import { useSession } from '../api/session';
import { AttentionBox, GuestLines, MoneyLines } from '../online/GuestLines';
import { orderProgress } from '../online/orderProgress';
import { TableCard } from '../tables/TableCard';
import { elapsedLabel } from '../tables/times';
import { useNow } from '../ui/clock';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney } from '../ui/money';
import { acceptQrOrder, rejectQrOrder } from './api';
import { itemCount, qrPay, qrPayWord, tableBillText } from './qrRules';

interface CardProps {
  order: TableQrOrder;
  onChanged: () => void;
  onOpenOrder?: (orderId: string) => void;
}

/** An order a guest placed from the QR on a table or in a room. */
export function TableQrOrderCard({ order, onChanged, onOpenOrder }: CardProps) {
  const [open, setOpen] = useState(false);
  const now = useNow();
  const progress = orderProgress(order.status, order.statusLabel);
  const meta = [
    qrPayWord(order.paymentStatus),
    order.roomService ? 'Room service' : '',
    order.priceTypeName ? `${order.priceTypeName} prices` : '',
    order.customerName || 'Guest',
    elapsedLabel(order.createdAt, now),
  ]
    .filter(Boolean)
    .join(' · ');
  const place = order.roomService ? 'room service' : 'table';
  return (
    <>
      <TableCard
        name={`${order.tableName} · #${order.number}`}
        state={progress.state}
        step={progress.step}
        label={progress.label}
        amount={formatMoney(order.totalMinor)}
        meta={meta}
        count={itemCount(order.items)}
        ariaLabel={`QR order ${order.number}, ${place} ${order.tableName}: ${order.status === 'received' ? 'check and accept' : 'details'}`}
        onClick={() => setOpen(true)}
      />
      {open && (
        <TableQrOrderDialog
          order={order}
          onClose={() => setOpen(false)}
          onChanged={() => {
            setOpen(false);
            onChanged();
          }}
          onOpenOrder={
            onOpenOrder &&
            ((id) => {
              setOpen(false);
              onOpenOrder(id);
            })
          }
        />
      )}
    </>
  );
}

const PAY_TONES = { paid: 'qr-pay--paid', pending: 'qr-pay--pending', failed: 'qr-pay--failed', none: 'qr-pay--none' } as const;

function TableQrOrderDialog({ order, onClose, onChanged, onOpenOrder }: CardProps & { onClose: () => void }) {
  const { can } = useSession();
  const decide = can('qr_orders.manage') && order.canDecide;
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [rejecting, setRejecting] = useState(false);
  const pay = qrPay(order);

  const run = async (call: () => Promise<unknown>) => {
    setRunning(true);
    setError(null);
    try {
      await call();
      onChanged();
    } catch (failure) {
      setError(errorText(failure));
      setRunning(false);
    }
  };

  const meta = [order.roomService ? 'Room service' : '', order.floor ?? '', order.customerName, order.customerPhone, order.priceTypeName ? `${order.priceTypeName} prices` : '']
    .filter(Boolean)
    .map((part) => ` · ${part}`)
    .join('');
  return (
    <Dialog title={order.roomService ? `QR order #${order.number} · ${order.tableName}` : `QR order #${order.number} · Table ${order.tableName}`} onClose={onClose}>
      <p className="guest-meta">
        <b>{order.statusLabel}</b>
        {meta}
      </p>
      <GuestLines items={order.items} />
      {order.notes && (
        <p className="guest-note">
          <b>Guest’s note:</b> {order.notes}
        </p>
      )}
      <MoneyLines
        rows={[
          ['Items', order.subtotalMinor],
          ['Tax', order.taxMinor],
          ['Total (added to the table’s bill)', order.totalMinor],
        ]}
      />
      <p className="guest-meta">
        Payment: <span className={`qr-pay ${PAY_TONES[pay.tone]}`}>{pay.text}</span>
        {order.payment?.message ? ` — ${order.payment.message}` : ''}
      </p>
      {!['received', 'rejected', 'cancelled'].includes(order.status) && <p className="guest-meta">Table’s bill: {tableBillText(order.bill)}</p>}
      {order.rejectReason && (
        <p className="guest-note">
          <b>Reason given:</b> {order.rejectReason}
        </p>
      )}
      {order.attention && <AttentionBox text={order.attention} />}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="button" className="secondary" disabled={running} onClick={onClose}>
          Close
        </button>
        {order.orderId && onOpenOrder && (
          <button type="button" className="secondary" disabled={running} onClick={() => onOpenOrder(order.orderId!)}>
            Open table’s order
          </button>
        )}
        {decide && (
          <>
            <button type="button" className="danger" disabled={running} onClick={() => setRejecting(true)}>
              Reject
            </button>
            <button type="button" disabled={running} onClick={() => void run(() => acceptQrOrder(order.id))}>
              <BellRing size={16} aria-hidden="true" /> Accept and send to kitchen
            </button>
          </>
        )}
      </div>
      {rejecting && <RejectQrOrderDialog number={order.number} busy={running} onClose={() => setRejecting(false)} onConfirm={(reason) => void run(() => rejectQrOrder(order.id, reason))} />}
    </Dialog>
  );
}

/** Stays open until the rejection succeeds; a failure shows in the order's dialog beneath. */
function RejectQrOrderDialog({ number, busy, onClose, onConfirm }: { number: number; busy: boolean; onClose: () => void; onConfirm: (reason: string) => void }) {
  const [reason, setReason] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onConfirm(reason.trim());
  };
  return (
    <Dialog title={`Reject QR order #${number}`} onClose={onClose}>
      <form onSubmit={submit}>
        <Field id="qr-reject-reason" label="Reason (optional, the guest sees it)">
          <input
            id="qr-reject-reason"
            maxLength={200}
            autoFocus
            placeholder="For example: the kitchen is out of paneer (or leave it empty)"
            value={reason}
            onChange={(e) => setReason(e.target.value)}
          />
        </Field>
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
