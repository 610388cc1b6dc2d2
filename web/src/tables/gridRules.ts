import type { Order, OrderType } from '../api/contract/orders';
import type { Floor, FloorKind, Table } from '../api/contract/tables';
import type { SegmentedTile } from '../ui/SegmentedTiles';
import { floorKind } from '../ui/lists';
import { orderState, tableState } from './cardState';

/** "Show" choices besides a floor id; the empty id is All. */
export const SHOW_RUNNING = '__running';
export const SHOW_DINE_IN = '__dine_in';

export const FLOOR_COLOURS = ['#6366f1', '#0ea5e9', '#14b8a6', '#f59e0b', '#ec4899', '#8b5cf6'];

/** What the grid needs of a waiting Food Delivery App order and of a refund. */
export interface AppOrderFacts {
  id: string;
  number: number | string;
  orderType: string;
  customerName?: string | null;
}
export interface AppRefundFacts {
  id: string;
  orderType: string;
}
export interface AppOrdersData<O extends AppOrderFacts = AppOrderFacts, R extends AppRefundFacts = AppRefundFacts> {
  orders: O[];
  refunds: R[];
  reload: () => void | Promise<void>;
}

/** The filters of the grid, as the Modern navigation keeps them. */
export interface GridFilters {
  orderType: OrderType;
  floor: string;
  search: string;
  state: string;
}

/** An app order or refund of type "delivery" belongs to delivery, anything else to takeaway. */
export const appKind = (orderType: string): FloorKind => (orderType === 'delivery' ? 'delivery' : 'takeaway');

/** Boxes of the order type when that kind has an active box, else dine-in tables. */
export function sectionKind(floors: readonly Floor[], orderType: OrderType): FloorKind {
  if (orderType === 'takeaway' || orderType === 'delivery') {
    if (floors.some((f) => floorKind(f) === orderType && f.tables.some((t) => t.isActive))) return orderType;
  }
  return 'dine_in';
}

export const floorsOfKind = (floors: readonly Floor[], kind: FloorKind) => floors.filter((f) => floorKind(f) === kind);

export function showTiles(sectionFloors: readonly Floor[], kind: FloorKind): SegmentedTile[] {
  const tiles: SegmentedTile[] = [
    { id: '', label: 'All' },
    { id: SHOW_RUNNING, label: 'Running Orders', color: '#16a34a' },
  ];
  if (kind === 'dine_in') tiles.push({ id: SHOW_DINE_IN, label: 'Dine-in', color: '#1f6feb' });
  sectionFloors.forEach((f, i) => tiles.push({ id: f.id, label: f.name, color: FLOOR_COLOURS[i % FLOOR_COLOURS.length] }));
  return tiles;
}

const normal = (search: string) => search.trim().toLowerCase();
const holds = (text: string | null | undefined, search: string) => (text ?? '').toLowerCase().includes(search);

export interface GridContent<O extends AppOrderFacts = AppOrderFacts, R extends AppRefundFacts = AppRefundFacts> {
  kind: FloorKind;
  floors: Floor[];
  tables: Table[];
  loose: Order[];
  appOrders: O[];
  refunds: R[];
  /** Shown instead of the grid. */
  message: string | null;
}

/** What the tables grid shows for the filters: tables or boxes, loose orders, app orders and refunds. */
export function gridContent<O extends AppOrderFacts, R extends AppRefundFacts>(
  allFloors: readonly Floor[],
  orders: readonly Order[],
  filters: GridFilters,
  app: AppOrdersData<O, R> | null | undefined,
): GridContent<O, R> {
  const kind = sectionKind(allFloors, filters.orderType);
  const floors = floorsOfKind(allFloors, kind);
  const search = normal(filters.search);
  const show = filters.floor;
  const everyFloor = show === '' || show === SHOW_RUNNING || show === SHOW_DINE_IN;
  const withOrders = show === '' || show === SHOW_RUNNING;

  let tables = floors.filter((f) => everyFloor || f.id === show).flatMap((f) => f.tables.filter((t) => t.isActive));
  if (show === SHOW_RUNNING) tables = tables.filter((t) => t.openOrder);
  if (filters.state !== 'all') tables = tables.filter((t) => tableState(t) === filters.state);
  if (search) tables = tables.filter((t) => holds(t.name, search) || (t.openOrder && holds(`#${t.openOrder.orderNumber}`, search)));

  let loose: Order[] = [];
  if (withOrders) {
    loose = orders.filter((o) => (kind === 'dine_in' ? o.orderType !== 'dine_in' : o.orderType === kind && !o.tableId));
    if (filters.state !== 'all') loose = loose.filter((o) => orderState(o) === filters.state);
    if (search) {
      loose = loose.filter((o) => [`#${o.orderNumber}`, o.orderType, o.customerName, o.platformName].some((text) => holds(text, search)));
    }
  }

  let appOrders: O[] = [];
  let refunds: R[] = [];
  if (kind !== 'dine_in' && withOrders && filters.state === 'all' && app) {
    appOrders = app.orders.filter(
      (o) => appKind(o.orderType) === kind && (holds(`#${o.number}`, search) || holds(`app #${o.number}`, search) || holds(o.customerName, search)),
    );
    refunds = search ? [] : app.refunds.filter((r) => appKind(r.orderType) === kind);
  }

  let message: string | null = null;
  if (floors.length === 0) message = 'No tables yet. An administrator can add floors and tables in Admin Control → Tables.';
  else if (tables.length + loose.length + appOrders.length + refunds.length === 0) {
    message = `Nothing matches. Clear the search or the filter to see every ${kind === 'dine_in' ? 'table' : 'box'}.`;
  }
  return { kind, floors, tables, loose, appOrders, refunds, message };
}

export const GRID_LABELS: Record<FloorKind, string> = { dine_in: 'Tables', takeaway: 'PickUp boxes', delivery: 'Delivery boxes' };

/** How many filters are on: a Show choice other than All, a state other than all. */
export const activeFilterCount = (floor: string, state: string) => (floor ? 1 : 0) + (state !== 'all' ? 1 : 0);
