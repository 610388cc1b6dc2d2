import { Fragment, useState, type ReactNode } from 'react';
import { ClipboardList, ListChecks, Plus, ShoppingBag, Truck } from 'lucide-react';
import type { Order, OrderType } from '../api/contract/orders';
import type { Floor, FloorKind, Table } from '../api/contract/tables';
import { useSession } from '../api/session';
import { BoxTile } from '../tables/BoxTile';
import type { AppOrderFacts, AppOrdersData, AppRefundFacts } from '../tables/gridRules';
import { OrderTile } from '../tables/OrderTile';
import { SegmentedTiles } from '../ui/SegmentedTiles';
import { ordersPageContent, type BoxKind, type OrdersFilter } from './ordersPage';
import '../tables/tables.css';
import './ordersPage.css';

export interface OrdersPageProps<O extends AppOrderFacts, R extends AppRefundFacts> {
  /** The open orders. */
  orders: readonly Order[];
  floors: readonly Floor[];
  app?: AppOrdersData<O, R> | null;
  canCreate: boolean;
  onOpenOrder: (order: Order) => void;
  onOpenBox: (box: Table, kind: FloorKind) => void;
  onNewOrder: (type: OrderType) => void;
  /** Draws the Food Delivery App section of one type. */
  renderAppSection?: (section: BoxKind, orders: O[], refunds: R[], onChanged: () => void | Promise<void>) => ReactNode;
  /** The delivery persons' cash (shown to users who settle bills) and the platforms' order panel. */
  cashPanel?: ReactNode;
  platformPanel?: ReactNode;
}

const TYPE_TILES = [
  { id: 'all', label: 'All' },
  { id: 'takeaway', label: 'PickUp', color: '#1f6feb' },
  { id: 'delivery', label: 'Delivery', color: '#16a34a' },
];
const SHOW_TILES = [
  { id: '', label: 'All boxes' },
  { id: 'running', label: 'Running', color: '#16a34a' },
];

/** The Modern Orders page: running PickUp and Delivery orders, their boxes and the orders waiting from outside. */
export function OrdersPage<O extends AppOrderFacts, R extends AppRefundFacts>({
  orders,
  floors,
  app,
  canCreate,
  onOpenOrder,
  onOpenBox,
  onNewOrder,
  renderAppSection,
  cashPanel,
  platformPanel,
}: OrdersPageProps<O, R>) {
  const { can } = useSession();
  const [filter, setFilter] = useState<OrdersFilter>('all');
  const [running, setRunning] = useState(false);
  const content = ordersPageContent(floors, orders, filter, running, app);

  return (
    <section className="orders-page" aria-labelledby="orders-page-title">
      <header className="orders-page__head">
        <span className="orders-page__icon" aria-hidden="true">
          <ClipboardList size={22} />
        </span>
        <div>
          <h2 id="orders-page-title">Orders</h2>
          <p className="muted">Running PickUp and Delivery orders, and orders waiting for you.</p>
        </div>
        {canCreate && (
          <div className="orders-page__actions">
            <button type="button" className="orders-page__new orders-page__new--pickup" onClick={() => onNewOrder('takeaway')}>
              <Plus size={16} aria-hidden="true" /> New PickUp order
            </button>
            <button type="button" className="orders-page__new orders-page__new--delivery" onClick={() => onNewOrder('delivery')}>
              <Plus size={16} aria-hidden="true" /> New Delivery order
            </button>
          </div>
        )}
      </header>
      <div className="orders-page__filters">
        <SegmentedTiles tiles={TYPE_TILES} selected={filter} onSelect={(id) => setFilter(id as OrdersFilter)} label="Order type" />
        {content.hasBoxes && <SegmentedTiles tiles={SHOW_TILES} selected={running ? 'running' : ''} onSelect={(id) => setRunning(id === 'running')} label="Show" />}
      </div>
      {(filter === 'all' || filter === 'delivery') && (
        <>
          {can('bills.settle') && cashPanel}
          {platformPanel}
        </>
      )}
      {content.empty ? (
        <div className="orders-page__empty">
          <span className="orders-page__drawing" aria-hidden="true">
            <ShoppingBag size={40} />
            <ListChecks size={46} />
            <Truck size={40} />
          </span>
          <p>
            <b>{running ? 'No running PickUp or Delivery orders.' : 'No open PickUp or Delivery orders.'}</b>
          </p>
          <p className="muted">When customers place new orders, they will appear here.</p>
        </div>
      ) : (
        <div className="box-grid orders-page__grid" role="group" aria-label="Boxes and orders">
          {app &&
            content.app.map((section) =>
              section.orders.length + section.refunds.length > 0 ? (
                <Fragment key={section.kind}>{renderAppSection?.(section.kind, section.orders, section.refunds, app.reload)}</Fragment>
              ) : null,
            )}
          {content.loose.map((order) => (
            <OrderTile key={order.id} order={order} onOpen={onOpenOrder} />
          ))}
          {content.boxes.map(({ box, kind }) => (
            <BoxTile key={box.id} box={box} kind={kind} orders={orders} canCreate={canCreate} onOpen={onOpenBox} />
          ))}
        </div>
      )}
    </section>
  );
}
