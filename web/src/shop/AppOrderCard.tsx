import { useState } from 'react';
import type { ShopOrder } from '../api/contract/shop';
import { orderProgress } from '../online/orderProgress';
import { TableCard } from '../tables/TableCard';
import { elapsedLabel } from '../tables/times';
import { useNow } from '../ui/clock';
import { formatMoney } from '../ui/money';
import { AppOrderDialog } from './AppOrderDialog';
import { cardName, isWebOrder, itemCount, sectionOf } from './shopText';

/** A waiting app order as a card; pressing it opens the order to check and accept. */
export function AppOrderCard({ order, onChanged }: { order: ShopOrder; onChanged: () => Promise<void> | void }) {
  const [open, setOpen] = useState(false);
  const now = useNow();
  const progress = orderProgress('received', order.statusLabel);
  const web = isWebOrder(order);
  const meta = [web ? '' : sectionOf(order) === 'delivery' ? 'Delivery' : 'Takeaway', order.customerName, elapsedLabel(order.createdAt, now)].filter(Boolean).join(' · ');
  return (
    <>
      <TableCard
        name={cardName(order)}
        state={progress.state}
        step={progress.step}
        label={progress.label}
        amount={formatMoney(order.totalMinor)}
        meta={meta}
        count={itemCount(order)}
        ariaLabel={`${web ? 'QR order' : 'Food Delivery App order'} ${order.number}: check and accept`}
        onClick={() => setOpen(true)}
      />
      {open && (
        <AppOrderDialog
          order={order}
          onClose={() => setOpen(false)}
          onChanged={() => {
            setOpen(false);
            void onChanged();
          }}
        />
      )}
    </>
  );
}
