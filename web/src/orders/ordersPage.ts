import type { Order } from '../api/contract/orders';
import type { Floor, Table } from '../api/contract/tables';
import { appKind, type AppOrderFacts, type AppOrdersData, type AppRefundFacts } from '../tables/gridRules';
import { floorKind } from '../ui/lists';

export type BoxKind = 'takeaway' | 'delivery';
export type OrdersFilter = 'all' | BoxKind;

export const typesInView = (filter: OrdersFilter): BoxKind[] => (filter === 'all' ? ['takeaway', 'delivery'] : [filter]);

export interface OrdersPageContent<O extends AppOrderFacts, R extends AppRefundFacts> {
  /** The boxes shown, each with its kind, type by type in floor order. */
  boxes: { box: Table; kind: BoxKind }[];
  /** Whether the types in view have boxes at all (the Show filter is offered then). */
  hasBoxes: boolean;
  loose: Order[];
  /** The app orders and refunds of each type in view. */
  app: { kind: BoxKind; orders: O[]; refunds: R[] }[];
  empty: boolean;
}

/** What the Orders page shows for its type filter and its "Running" choice. */
export function ordersPageContent<O extends AppOrderFacts, R extends AppRefundFacts>(
  floors: readonly Floor[],
  orders: readonly Order[],
  filter: OrdersFilter,
  running: boolean,
  data: AppOrdersData<O, R> | null | undefined,
): OrdersPageContent<O, R> {
  const types = typesInView(filter);
  const all = types.flatMap((kind) =>
    floors.filter((f) => floorKind(f) === kind).flatMap((f) => f.tables.filter((t) => t.isActive).map((box) => ({ box, kind }))),
  );
  const hasBoxes = all.length > 0;
  const boxes = running ? all.filter((b) => b.box.openOrder) : all;
  // An order on a box shows through its box.
  const loose = orders.filter((o) => o.status === 'open' && o.orderType !== 'dine_in' && types.includes(o.orderType) && (!o.tableId || !hasBoxes));
  const app = types.map((kind) => ({
    kind,
    orders: (data?.orders ?? []).filter((o) => appKind(o.orderType) === kind),
    refunds: (data?.refunds ?? []).filter((r) => appKind(r.orderType) === kind),
  }));
  const appCount = app.reduce((n, a) => n + a.orders.length + a.refunds.length, 0);
  return { boxes, hasBoxes, loose, app, empty: loose.length === 0 && appCount === 0 && boxes.length === 0 };
}
