import { useState } from 'react';
import type { ShopOrder } from '../api/contract/shop';
import { GuestLines, MoneyLines } from '../online/GuestLines';
import { orderProgress } from '../online/orderProgress';
import { TableCard } from '../tables/TableCard';
import { elapsedLabel } from '../tables/times';
import { useNow } from '../ui/clock';
import { Dialog } from '../ui/Dialog';
import { formatMoney } from '../ui/money';
import { itemCount } from './qrRules';

function payWord(o: ShopOrder, delivery: boolean): string {
  if (o.paymentStatus === 'paid') return 'Paid online';
  if (o.paymentStatus === 'collected') return 'Paid';
  return delivery ? 'Cash on delivery' : '';
}

/** A decided delivery or takeaway order from the QR web page. */
export function WebQrOrderCard({ order, onOpenOrder }: { order: ShopOrder; onOpenOrder?: (orderId: string) => void }) {
  const [open, setOpen] = useState(false);
  const now = useNow();
  const delivery = order.orderType === 'delivery';
  const progress = orderProgress(order.status, order.statusLabel);
  const meta = [payWord(order, delivery), order.customerName, elapsedLabel(order.createdAt, now)].filter(Boolean).join(' · ');
  const money: [string, number][] = [
    ['Items', order.subtotalMinor],
    ['Tax', order.taxMinor],
    ...(order.deliveryFeeMinor > 0 ? ([['Delivery charge', order.deliveryFeeMinor]] as [string, number][]) : []),
    [delivery ? 'Total (cash on delivery)' : 'Total (pay at restaurant)', order.totalMinor],
  ];
  return (
    <>
      <TableCard
        name={`${delivery ? 'Delivery' : 'Takeaway'} #${order.number}`}
        state={progress.state}
        step={progress.step}
        label={progress.label}
        amount={formatMoney(order.totalMinor)}
        meta={meta}
        count={itemCount(order.items)}
        ariaLabel={`QR ${delivery ? 'delivery' : 'takeaway'} order ${order.number}: details`}
        onClick={() => setOpen(true)}
      />
      {open && (
        <Dialog title={`QR order #${order.number}`} onClose={() => setOpen(false)}>
          <p className="guest-meta">
            <b>{delivery ? 'Delivery' : 'Takeaway'}</b> · {order.statusLabel} · {order.customerName} · {order.customerPhone}
          </p>
          {delivery && <p className="guest-meta">{order.address}</p>}
          <GuestLines items={order.items} />
          {order.notes && (
            <p className="guest-note">
              <b>Guest's instructions:</b> {order.notes}
            </p>
          )}
          <MoneyLines rows={money} />
          {order.rejectReason && (
            <p className="guest-note">
              <b>Reason given:</b> {order.rejectReason}
            </p>
          )}
          <div className="dialog__actions">
            <button type="button" className="secondary" onClick={() => setOpen(false)}>
              Close
            </button>
            {order.orderId && onOpenOrder && (
              <button
                type="button"
                onClick={() => {
                  setOpen(false);
                  onOpenOrder(order.orderId!);
                }}
              >
                Open the order
              </button>
            )}
          </div>
        </Dialog>
      )}
    </>
  );
}
