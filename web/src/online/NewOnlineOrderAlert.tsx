import { useSession } from '../api/session';
import { OrderAlert } from './OrderAlert';
import { useCountAlert } from './useCountAlert';
import { useOnlineSummary } from './useOnlineSummary';

/** Swiggy and Zomato orders waiting for an answer. */
export function NewOnlineOrderAlert({ onOpen }: { onOpen: () => void }) {
  const { can } = useSession();
  const summary = useOnlineSummary();
  const count = summary ? (summary.newOrders ?? 0) : null;
  const allowed = (can('online_orders.view') || can('online_orders.manage')) && summary?.enabled === true;
  // The rise rings for everyone who has the summary; only those who may answer see the pop-up.
  const alert = useCountAlert({ count, shown: allowed, chimeOnRise: true, repeat: allowed });
  if (!alert.visible) return null;
  return (
    <OrderAlert
      label="New online order"
      heading={count === 1 ? 'New Swiggy / Zomato order' : `${count} online orders waiting`}
      line="Accept or reject it before the platform gives up."
      onOpen={() => {
        alert.close();
        onOpen();
      }}
      onLater={alert.close}
    />
  );
}
