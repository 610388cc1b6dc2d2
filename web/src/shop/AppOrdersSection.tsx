import type { ShopOrder, ShopRefund } from '../api/contract/shop';
import { AppOrderCard } from './AppOrderCard';
import { AppRefundCard } from './AppRefund';
import { sectionOf, type Section } from './shopText';
import '../online/guestOrder.css';

const NO_REFUNDS: ShopRefund[] = [];

/**
 * The refund cards and the waiting app orders of one section, placed first
 * in an order grid. When the refunds could not be loaded again, the last
 * known ones stay with a note, so money owed never silently drops off.
 */
export function AppOrdersSection({
  section,
  orders,
  refunds = NO_REFUNDS,
  refundsStale = false,
  onChanged,
}: {
  section: Section;
  orders: ShopOrder[];
  refunds?: ShopRefund[];
  refundsStale?: boolean;
  onChanged: () => Promise<void> | void;
}) {
  return (
    <>
      {refundsStale && (
        <p className="refunds-stale" role="status">
          The refunds owed could not be loaded just now; {refunds.length > 0 ? 'these are the last known.' : 'none are shown.'}
        </p>
      )}
      {refunds
        .filter((r) => sectionOf(r) === section)
        .map((r) => (
          <AppRefundCard key={r.id} refund={r} onChanged={onChanged} />
        ))}
      {orders
        .filter((o) => sectionOf(o) === section)
        .map((o) => (
          <AppOrderCard key={o.id} order={o} onChanged={onChanged} />
        ))}
    </>
  );
}
