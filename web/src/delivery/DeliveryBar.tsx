import { Pencil } from 'lucide-react';
import { useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { DeliveryDetails, HandSetRules } from '../api/contract/deliveryFee';
import type { Order } from '../api/contract/orders';
import { formatMoney } from '../ui/money';
import { loadDeliveryFee, loadHandSetRules, loadOrder } from './api';
import { ChangeDeliveryChargeDialog } from './ChangeDeliveryChargeDialog';
import { DeliveryFacts } from './DeliveryFacts';
import { DirectionsLink } from './DirectionsLink';
import './delivery.css';

type BarOrder = Pick<Order, 'id' | 'version' | 'orderNumber' | 'orderType' | 'status' | 'deliveryStatus'>;

/** The delivery charge of a delivery order in its order panel, with the change by hand. */
export function DeliveryBar({ order, onChange, onError }: { order: BarOrder; onChange: (order: Order) => void; onError: (message: string) => void }) {
  const [loaded, setLoaded] = useState<{ key: string; details: DeliveryDetails | null; rules: HandSetRules | null } | null>(null);
  const [changing, setChanging] = useState(false);
  const isDelivery = order.orderType === 'delivery';
  const key = `${order.id}:${order.version}`;

  useEffect(() => {
    if (!isDelivery) return;
    let gone = false;
    void Promise.allSettled([loadDeliveryFee(order.id), loadHandSetRules()]).then(([fee, rules]) => {
      if (gone) return;
      setLoaded({ key, details: fee.status === 'fulfilled' ? fee.value.details : null, rules: rules.status === 'fulfilled' ? rules.value : null });
    });
    return () => {
      gone = true;
    };
  }, [isDelivery, order.id, key]);

  if (!isDelivery || !loaded?.details) return null;
  const { details, rules } = loaded;
  const changeable = rules?.allowed === true && order.status === 'open' && order.deliveryStatus !== 'picked_up' && order.deliveryStatus !== 'delivered';

  const done = async () => {
    setChanging(false);
    try {
      onChange(await loadOrder(order.id));
    } catch (failure) {
      onError(errorText(failure));
    }
  };

  return (
    <div className="delivery-bar">
      <div className="delivery-bar__line">
        <span className="delivery-bar__label">Delivery charge</span>
        <b>{formatMoney(details.feeMinor)}</b>
        {changeable && (
          <button type="button" className="link-button delivery-bar__change" title="Change the delivery charge of this order" onClick={() => setChanging(true)}>
            <Pencil size={14} aria-hidden="true" /> Change charge
          </button>
        )}
        {details.directionsUrl && (
          <span className="delivery-bar__directions">
            <DirectionsLink url={details.directionsUrl} />
          </span>
        )}
      </div>
      <DeliveryFacts details={details} directions={false} />
      {changing && rules && <ChangeDeliveryChargeDialog order={order} current={details.feeMinor} rules={rules} onClose={() => setChanging(false)} onDone={done} />}
    </div>
  );
}
