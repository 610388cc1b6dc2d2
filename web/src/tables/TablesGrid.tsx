import type { ReactNode, Ref } from 'react';
import { Search } from 'lucide-react';
import type { ModernState } from '../cashier/CashierStore';
import type { Order } from '../api/contract/orders';
import type { Floor, FloorKind, Table } from '../api/contract/tables';
import { SegmentedTiles } from '../ui/SegmentedTiles';
import { BoxTile } from './BoxTile';
import { GRID_LABELS, gridContent, showTiles, type AppOrderFacts, type AppOrdersData, type AppRefundFacts } from './gridRules';
import { OrderTile } from './OrderTile';
import { TableTile } from './TableTile';
import './tables.css';

export type GridNavigation = Pick<ModernState, 'orderType' | 'floor' | 'search' | 'state' | 'tableId' | 'orderId'>;

export interface TablesGridProps<O extends AppOrderFacts, R extends AppRefundFacts> {
  /** Floors of every kind, in the main PC's order. */
  floors: readonly Floor[];
  orders: readonly Order[];
  nav: GridNavigation;
  /** Writes the Show filter or the search text to the navigation state. */
  onNav: (patch: Partial<Pick<ModernState, 'floor' | 'search'>>) => void;
  canCreate: boolean;
  onPickTable: (table: Table) => void;
  onPickBox: (box: Table, kind: FloorKind) => void;
  onPickOrder: (order: Order) => void;
  searchRef?: Ref<HTMLInputElement>;
  /** The Food Delivery App's waiting orders and refunds, when known. */
  app?: AppOrdersData<O, R> | null;
  /** Draws the app orders and refunds of a box section. */
  renderAppSection?: (section: 'delivery' | 'takeaway', orders: O[], refunds: R[], onChanged: () => void | Promise<void>) => ReactNode;
}

/** The Modern Home page: the section's tables or boxes with the loose orders, filtered by Show, state and search. */
export function TablesGrid<O extends AppOrderFacts, R extends AppRefundFacts>({
  floors,
  orders,
  nav,
  onNav,
  canCreate,
  onPickTable,
  onPickBox,
  onPickOrder,
  searchRef,
  app,
  renderAppSection,
}: TablesGridProps<O, R>) {
  const content = gridContent(floors, orders, nav, app);
  const { kind } = content;
  const boxes = kind !== 'dine_in';
  const noun = boxes ? 'boxes' : 'tables';
  const appCount = content.appOrders.length + content.refunds.length;

  const loose = content.loose.map((order) => <OrderTile key={order.id} order={order} picked={order.id === nav.orderId} onOpen={onPickOrder} />);
  let cards: ReactNode;
  if (boxes) {
    cards = (
      <>
        {appCount > 0 && app && renderAppSection?.(kind, content.appOrders, content.refunds, app.reload)}
        {loose}
        {content.tables.map((box) => (
          <BoxTile key={box.id} box={box} kind={kind} orders={orders} canCreate={canCreate} onOpen={onPickBox} />
        ))}
      </>
    );
  } else {
    cards = (
      <>
        {content.tables.map((table) => (
          <TableTile
            key={table.id}
            table={table}
            orders={orders}
            picked={table.id === nav.tableId}
            disabled={!table.openOrder && !table.reservation && !canCreate}
            onClick={() => onPickTable(table)}
          />
        ))}
        {loose}
      </>
    );
  }

  return (
    <div className="tgrid">
      <div className="tgrid__filters">
        <div className="tgrid__search">
          <Search size={16} aria-hidden="true" />
          <input
            ref={searchRef}
            type="search"
            aria-label={`Search ${noun}`}
            placeholder={`Search ${noun}...`}
            style={{ paddingLeft: 32 }}
            value={nav.search}
            onChange={(event) => onNav({ search: event.target.value })}
          />
        </div>
        <div className="tgrid__show">
          <SegmentedTiles tiles={showTiles(content.floors, kind)} selected={nav.floor} onSelect={(floor) => onNav({ floor })} label="Show" />
        </div>
      </div>
      {content.message ? (
        <p className="tgrid__message" role="status">
          {content.message}
        </p>
      ) : (
        <div className="tgrid__cards" role="group" aria-label={GRID_LABELS[kind]}>
          {cards}
        </div>
      )}
    </div>
  );
}
