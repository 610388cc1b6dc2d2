import { useEffect, useState, type ReactNode } from 'react';
import { Bike, User, UserPlus, X } from 'lucide-react';
import { ApiError, errorText } from '../api/client';
import type { DeliveryPerson } from '../api/contract/delivery';
import type { Order } from '../api/contract/orders';
import { useSession } from '../api/session';
import { ACT_RELOAD_CODES } from '../orders/useOrderWorkspace';
import { loadDeliveryPersons, setDeliveryPerson, setOrderCustomer } from './api';
import { ChooseCustomerDialog } from './ChooseCustomerDialog';
import { DeliveryPaymentChoice } from './DeliveryPaymentChoice';
import './customers.css';

const deliveredTime = (at: string | null | undefined) => {
  const date = at ? new Date(at) : null;
  return date && !Number.isNaN(date.getTime()) ? ` ${date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' })}` : '';
};

/**
 * The people of a delivery order: its saved customer, the delivery person and
 * how the money is collected. Every change answers the order, which goes to
 * the panel; a refusal because the order moved on loads it again.
 */
export function OrderPeopleRow({
  order,
  onChange,
  onError,
  onReload,
  compact = false,
  deliveryBar,
}: {
  order: Order;
  onChange: (order: Order) => void;
  onError: (message: string) => void;
  /** Loads the order again after a stale-version refusal, so the next try can succeed. */
  onReload: () => void;
  compact?: boolean;
  /** The delivery charge bar that follows the row. */
  deliveryBar?: ReactNode;
}) {
  const { can } = useSession();
  const [persons, setPersons] = useState<DeliveryPerson[]>([]);
  const [choosing, setChoosing] = useState(false);
  const [busy, setBusy] = useState(false);
  const editable = order.status === 'open' && (can('orders.modify') || can('bills.settle'));
  const started = order.deliveryStatus === 'picked_up' || order.deliveryStatus === 'delivered';

  useEffect(() => {
    let live = true;
    loadDeliveryPersons().then(
      (list) => live && setPersons(list.filter((p) => p.isActive)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [order.orderType]);

  const run = (call: (order: Order) => Promise<Order>) => {
    setBusy(true);
    call(order).then(
      (next) => {
        setBusy(false);
        onChange(next);
      },
      (failure) => {
        setBusy(false);
        if (failure instanceof ApiError && ACT_RELOAD_CODES.has(failure.code)) onReload();
        onError(errorText(failure));
      },
    );
  };

  // A person no longer active still shows on the order that has them.
  const listed = order.deliveryPersonId && !persons.some((p) => p.id === order.deliveryPersonId) ? [{ id: order.deliveryPersonId, name: order.deliveryPersonName ?? '' }] : [];

  return (
    <div className={compact ? 'people-row people-row--compact' : 'people-row'}>
      <div className="people-row__customer">
        <User size={16} aria-hidden="true" />
        {order.customerId ? <b>{order.customerName}</b> : <span className="muted">{order.customerName || 'No customer'}</span>}
        {editable && (
          <button type="button" className="link" disabled={busy} title={order.customerId ? 'Change the customer' : 'Add customer'} onClick={() => setChoosing(true)}>
            <UserPlus size={14} aria-hidden="true" /> {order.customerId ? 'Change' : 'Add customer'}
          </button>
        )}
        {editable && order.customerId && (
          <button type="button" className="people-row__remove" aria-label="Remove customer" title="Remove customer" disabled={busy} onClick={() => run((o) => setOrderCustomer(o, null))}>
            <X size={14} aria-hidden="true" />
          </button>
        )}
      </div>
      <div className="people-row__delivery">
        <Bike size={16} aria-hidden="true" />
        <select
          aria-label="Delivery person"
          value={order.deliveryPersonId ?? ''}
          disabled={!editable || started || busy}
          onChange={(e) => run((o) => setDeliveryPerson(o, e.target.value || null))}
        >
          <option value="">No delivery person</option>
          {[...persons, ...listed].map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        {order.deliveryStatus === 'picked_up' && <span className="people-row__mark people-row__mark--out">Out for delivery</span>}
        {order.deliveryStatus === 'delivered' && <span className="people-row__mark people-row__mark--done">Delivered{deliveredTime(order.deliveredAt)}</span>}
      </div>
      <DeliveryPaymentChoice order={order} editable={editable && !busy} compact={compact} run={run} />
      {deliveryBar}
      {choosing && (
        <ChooseCustomerDialog
          onClose={() => setChoosing(false)}
          onPick={(customer) => {
            setChoosing(false);
            run((o) => setOrderCustomer(o, customer.id));
          }}
        />
      )}
    </div>
  );
}
