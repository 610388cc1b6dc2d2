import { OrderAlert } from './OrderAlert';
import { useCountAlert } from './useCountAlert';
import { useQrStatus } from './useQrStatus';

/** Table QR orders waiting; the restaurant may have silenced their chime. */
export function QrOrdersAlert({ onOpen }: { onOpen: () => void }) {
  const { status } = useQrStatus();
  const count = status ? (status.waitingOrders ?? 0) : null;
  const sound = status?.settings?.sound !== false;
  const alert = useCountAlert({ count, shown: status !== null, chimeOnRise: sound, repeat: status !== null && sound });
  if (!alert.visible) return null;
  return (
    <OrderAlert
      label="New QR table order"
      heading={count === 1 ? 'New QR table order' : `${count} QR table orders waiting`}
      line="Check it, then accept it so it goes to the kitchen."
      onOpen={() => {
        alert.close();
        onOpen();
      }}
      onLater={alert.close}
    />
  );
}
