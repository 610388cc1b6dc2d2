import type { Order } from '../../api/contract/orders';
import type { CashierStore, ModernState, ModernView, OrderType } from '../CashierStore';

const TAB_PAGES: readonly string[] = ['bills', 'reservations', 'qr'];

/**
 * Where the Modern layout starts from the shared store: the order that is
 * open (perhaps left open by the Classic layout) wins; a Classic tab picks
 * its page; a menu page whose order the Classic layout closed since falls
 * back to Home without that order.
 */
export function startNavigation(store: CashierStore): ModernState {
  const two = store.two;
  const closedSince = two.view === 'menu' && two.orderId !== null && store.openOrderId === null;
  let view: ModernView;
  if (store.openOrderId !== null) view = 'menu';
  else if (TAB_PAGES.includes(store.tab)) view = store.tab as ModernView;
  else if (store.tab === 'takeaway' || store.tab === 'delivery') view = 'orders';
  else if (two.view === 'tables' || closedSince) view = 'tables';
  else view = two.view;
  return {
    ...two,
    view,
    browse: view === 'menu' ? two.browse : false,
    orderId: store.openOrderId ?? (closedSince ? null : two.orderId),
    tableId: closedSince ? null : two.tableId,
  };
}

/** A page of the navigation; only the menu opened from the bar browses. */
export const toPage = (nav: ModernState, view: ModernView): ModernState => ({ ...nav, view, browse: false });

export const toBrowsing = (nav: ModernState): ModernState => ({ ...nav, view: 'menu', browse: true, tableId: null, orderId: null });

/** A table picked on Home: its running order (or none) goes into the panel. */
export const toTable = (nav: ModernState, table: { id: string; openOrder: { id: string } | null }): ModernState => ({
  ...nav,
  view: 'menu',
  browse: false,
  tableId: table.id,
  orderId: table.openOrder?.id ?? null,
  orderType: 'dine_in',
});

/** An order picked anywhere: a dine-in order brings its table along. */
export const toOrder = (nav: ModernState, order: Pick<Order, 'id' | 'orderType' | 'tableId'>): ModernState => ({
  ...nav,
  view: 'menu',
  browse: false,
  tableId: order.orderType === 'dine_in' ? (order.tableId ?? null) : null,
  orderId: order.id,
  orderType: order.orderType,
});

/**
 * The panel's order-type tabs (other than Quick Bill): work in that type with
 * nothing picked; Home shows its tables or boxes, else the menu.
 */
/** An order named only by id (bill requests, QR and platform panels): no table; its type when the list knows it. */
export const toOrderId = (nav: ModernState, orderId: string, orders: readonly Pick<Order, 'id' | 'orderType'>[]): ModernState => ({
  ...nav,
  view: 'menu',
  browse: false,
  tableId: null,
  orderId,
  orderType: orders.find((o) => o.id === orderId)?.orderType ?? nav.orderType,
});

export const toOrderType = (nav: ModernState, type: OrderType, hasBoxes: boolean): ModernState => ({
  ...nav,
  orderType: type,
  orderId: null,
  tableId: null,
  floor: '',
  view: type === 'dine_in' || hasBoxes ? 'tables' : 'menu',
  browse: false,
});

/** The workspace's way back: nothing picked, Home. */
export const toHome = (nav: ModernState): ModernState => ({ ...nav, view: 'tables', browse: false, orderId: null, tableId: null });
