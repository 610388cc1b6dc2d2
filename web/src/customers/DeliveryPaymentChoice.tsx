import { CreditCard, HandCoins } from 'lucide-react';
import type { DeliveryPayment } from '../api/contract/delivery';
import type { Order } from '../api/contract/orders';
import { setDeliveryPayment } from './api';

/** The choice in force: the stored one, else credit for a credit customer, else the rider. */
export function paymentInForce(order: Pick<Order, 'deliveryPayment' | 'customerCredit'>): DeliveryPayment {
  if (order.deliveryPayment === 'credit' || order.deliveryPayment === 'rider') return order.deliveryPayment;
  return order.customerCredit ? 'credit' : 'rider';
}

/** Pressing the option already chosen sends nothing; pressing one only in force by default stores it. */
export const paymentToSend = (order: Pick<Order, 'deliveryPayment' | 'customerCredit'>, pressed: DeliveryPayment): DeliveryPayment | null =>
  pressed === order.deliveryPayment ? null : pressed;

/** How a delivery is paid: on the customer's credit account, or cash collected by the delivery person. */
export function DeliveryPaymentChoice({
  order,
  editable,
  compact = false,
  run,
}: {
  order: Order;
  editable: boolean;
  compact?: boolean;
  run: (call: (order: Order) => Promise<Order>) => void;
}) {
  const inForce = paymentInForce(order);
  const credit = Boolean(order.customerCredit);
  const press = (choice: DeliveryPayment) => {
    const send = paymentToSend(order, choice);
    if (send) run((o) => setDeliveryPayment(o, send));
  };
  return (
    <div className={compact ? 'dpay dpay--compact' : 'dpay'} role="radiogroup" aria-label="Payment collection">
      <button
        type="button"
        role="radio"
        className="dpay__option"
        aria-checked={inForce === 'credit'}
        disabled={!editable || !credit}
        title={credit ? 'Credit account' : 'Only for a customer with credit switched on'}
        onClick={() => press('credit')}
      >
        <CreditCard size={18} aria-hidden="true" />
        <span className="dpay__text">
          Credit account
          <small>{credit ? 'Goes on the customer’s account' : 'Not a credit customer'}</small>
        </span>
      </button>
      <button
        type="button"
        role="radio"
        className="dpay__option"
        aria-checked={inForce === 'rider'}
        disabled={!editable}
        title="Delivery person collects"
        onClick={() => press('rider')}
      >
        <HandCoins size={18} aria-hidden="true" />
        <span className="dpay__text">
          Delivery person collects
          <small>{order.deliveryPersonName ? `${order.deliveryPersonName} hands it over later` : 'Choose the delivery person'}</small>
        </span>
      </button>
    </div>
  );
}
