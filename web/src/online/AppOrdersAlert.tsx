import { OrderAlert } from './OrderAlert';
import { useCountAlert } from './useCountAlert';
import { useShopStatus } from './useShopStatus';

/** Food Delivery App orders waiting to be accepted; OPEN names the section to show. */
export function AppOrdersAlert({ onOpen }: { onOpen: (section: 'delivery' | 'takeaway') => void }) {
  const { status } = useShopStatus();
  const count = status ? (status.waitingOrders ?? 0) : null;
  const alert = useCountAlert({ count, shown: status !== null, chimeOnRise: true, repeat: status !== null });
  if (!alert.visible || !status) return null;
  return (
    <OrderAlert
      label="New Food Delivery App order"
      heading={count === 1 ? 'New Food Delivery App order' : `${count} Food Delivery App orders waiting`}
      line="Check it, then accept it so it goes to the kitchen."
      onOpen={() => {
        alert.close();
        onOpen((status.waitingDelivery ?? 0) > 0 ? 'delivery' : 'takeaway');
      }}
      onLater={alert.close}
    />
  );
}
