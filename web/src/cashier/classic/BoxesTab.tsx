import { Activity, Bike, LayoutGrid, Plus, ShoppingBag } from 'lucide-react';
import type { Order } from '../../api/contract/orders';
import type { Floor, Table } from '../../api/contract/tables';
import { useSession } from '../../api/session';
import { RiderCashPanel } from '../../delivery/RiderCashPanel';
import { SectionHeader } from '../../online/SectionHeader';
import { OnlineOrdersPanel } from '../../platforms/OnlineOrdersPanel';
import type { ShopOrders } from '../../online/useShopOrders';
import { AppOrdersSection } from '../../shop/AppOrdersSection';
import { sectionOf } from '../../shop/shopText';
import { BoxTile } from '../../tables/BoxTile';
import { OrderTile } from '../../tables/OrderTile';
import { TileStrip } from '../../ui/TileStrip';
import { boxesView, floorTiles } from './rules';

export interface BoxChoice {
  section: string;
  running: boolean;
}

/** Takeaway or delivery: the app's orders, the loose orders, then the boxes of the chosen section. */
export function BoxesTab({
  type,
  floors,
  orders,
  shop,
  waiting,
  refreshKey,
  canCreate,
  onOpen,
  onOpenOrder,
  onNew,
  choice,
  onChoice,
}: {
  type: 'takeaway' | 'delivery';
  floors: Floor[];
  orders: Order[];
  shop: ShopOrders;
  /** Waiting Food Delivery App orders of this type. */
  waiting: number;
  refreshKey: unknown;
  canCreate: boolean;
  onOpen: (order: Order) => void;
  onOpenOrder: (orderId: string) => void;
  onNew: (box: Table | null) => void;
  /** The section chosen and the "Running" toggle of this tab, kept by the layout. */
  choice: BoxChoice;
  onChoice: (choice: BoxChoice) => void;
}) {
  const { can } = useSession();
  const { section, running } = choice;
  const setSection = (id: string) => onChoice({ ...choice, section: id });
  const appCount = waiting + shop.refunds.filter((r) => sectionOf(r) === type).length;
  const view = boxesView(floors, orders, type, section, running, appCount);
  const Icon = type === 'delivery' ? Bike : ShoppingBag;
  const word = type === 'delivery' ? 'delivery' : 'takeaway';
  const open = orders.filter((o) => o.orderType === type).length + waiting;

  const openBox = (box: Table) => {
    const order = box.openOrder && orders.find((o) => o.id === box.openOrder?.id);
    if (box.openOrder) onOpen(order || ({ id: box.openOrder.id } as Order));
    else onNew(box);
  };

  return (
    <>
      <SectionHeader
        icon={Icon}
        title={type === 'delivery' ? 'Delivery orders' : 'Takeaway orders'}
        hint={<span className="classic-section__count">{open} open</span>}
        actions={
          <>
            {view.hasBoxes && (
              <button
                type="button"
                className={running ? 'classic-section__running classic-section__running--on' : 'classic-section__running secondary'}
                aria-pressed={running}
                title={running ? 'Show every box again' : 'Show only the running orders'}
                onClick={() => onChoice({ ...choice, running: !running })}
              >
                <Activity size={16} aria-hidden="true" />
                <span>Running</span>
              </button>
            )}
            {canCreate && (
              <button type="button" onClick={() => onNew(null)}>
                <Plus size={16} aria-hidden="true" />
                <span>{`New ${word} order`}</span>
              </button>
            )}
          </>
        }
      />
      {type === 'delivery' && can('bills.settle') && <RiderCashPanel refreshKey={refreshKey} />}
      {type === 'delivery' && <OnlineOrdersPanel quiet onOpenOrder={onOpenOrder} />}
      {view.sections.length > 1 && <TileStrip label="Sections" tiles={floorTiles(view.sections, LayoutGrid, 'box')} selected={section} onSelect={setSection} />}
      {view.message && <p className="classic__empty">{view.message}</p>}
      {(view.hasBoxes || view.loose.length > 0 || appCount > 0) && (
        <div className="box-grid classic__grid" role="group" aria-label={view.gridLabel} data-vkb-clear="">
          <AppOrdersSection section={type} orders={shop.orders} refunds={shop.refunds} refundsStale={shop.refundsStale} onChanged={shop.reload} />
          {view.loose.map((o) => (
            <OrderTile key={o.id} order={o} onOpen={onOpen} />
          ))}
          {view.boxes.map((b) => (
            <BoxTile key={b.id} box={b} kind={type} orders={orders} canCreate={canCreate} onOpen={openBox} />
          ))}
        </div>
      )}
    </>
  );
}
