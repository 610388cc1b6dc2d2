import type { MergeCandidate, MergeGroup } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { billedLines, makeBill, type BilledLine } from '../model/bills.ts';
import { findOrder, isHeld, isLive, lineTotal, type MergeGroupRecord, type OrderRecord } from '../model/orders.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { Api, Ctx } from '../rules.ts';

/** The merge group an order belongs to, when it still joins two orders or more. */
export function mergeGroupOf(r: Restaurant, orderId: string): MergeGroupRecord | null {
  const group = r.mergeGroups.find((g) => g.orderIds.includes(orderId));
  return group && group.orderIds.length > 1 ? group : null;
}

function groupView(r: Restaurant, group: MergeGroupRecord): MergeGroup {
  const orders = group.orderIds.map((id) => r.orders.get(id)!);
  const bill = group.billId ? r.bills.get(group.billId) : undefined;
  return {
    members: orders.map((o) => ({ tableName: r.tables.find((t) => t.id === o.tableId)?.name ?? '' })),
    combined: bill && bill.status !== 'void' ? { invoiceNumber: bill.invoiceNumber, totalMinor: bill.totals.totalMinor } : null,
    subtotalMinor: orders.reduce((sum, o) => sum + o.lines.filter(isLive).reduce((a, l) => a + lineTotal(l), 0), 0),
  };
}

/** What stops one table of the group from being billed now. */
function assertBillable(ctx: Ctx<unknown>, order: OrderRecord, tableName: string): void {
  if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `The order of ${tableName} is ${order.status}.`);
  if (order.billId && ctx.r.bills.get(order.billId)?.status !== 'void') fail(409, 'ORDER_BILLED', `${tableName} already has a bill.`);
  if (order.lines.some((l) => l.status === 'new' && !l.held)) fail(409, 'ITEMS_NOT_SENT', `Send all items of ${tableName} to the kitchen first.`);
  if (order.changes.some((c) => c.status === 'pending')) fail(409, 'KITCHEN_CHANGED', `The kitchen has not answered a cancel request of ${tableName} yet.`);
}

const MERGERS = ['bills.merge', 'bills.settle'] as const;

const tableNameOf = (r: Restaurant, order: OrderRecord) => r.tables.find((t) => t.id === order.tableId)?.name ?? `order #${order.orderNumber}`;
const hasBill = (r: Restaurant, order: OrderRecord) => Boolean(order.billId && r.bills.get(order.billId)?.status !== 'void');

/** Open dine-in orders on a table that no merge group holds yet. */
function mergeable(r: Restaurant): OrderRecord[] {
  return [...r.orders.values()].filter((o) => o.status === 'open' && o.orderType === 'dine_in' && o.tableId && !mergeGroupOf(r, o.id));
}

function candidateView(r: Restaurant, order: OrderRecord): MergeCandidate {
  const table = r.tables.find((t) => t.id === order.tableId);
  const live = order.lines.filter(isLive);
  return {
    orderId: order.id,
    orderNumber: order.orderNumber,
    tableName: table?.name ?? '',
    floorName: r.floors.find((f) => f.id === table?.floorId)?.name ?? null,
    customerName: order.customerName,
    itemCount: live.reduce((a, l) => a + l.quantity, 0),
    subtotalMinor: live.reduce((a, l) => a + lineTotal(l), 0),
    priceTypeName: r.menu.priceTypes.find((p) => p.id === order.priceTypeId)?.name ?? null,
    billed: hasBill(r, order),
  };
}

/** Every member is told, so their panels load the group again. */
function touchMembers(ctx: Ctx<unknown>, orderIds: readonly string[]): void {
  for (const id of orderIds) {
    const order = ctx.r.orders.get(id);
    if (!order) continue;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
  }
}

/** Merged tables: the group of an order, merging and taking apart, and the group's one bill. */
export function mergedTablesArea(api: Api): void {
  api.get('/api/v1/orders/mergeable', { permission: [...MERGERS] }, (ctx): MergeCandidate[] => mergeable(ctx.r).map((o) => candidateView(ctx.r, o)));

  api.post('/api/v1/orders/merge-tables', { permission: [...MERGERS] }, (ctx) => {
    const ids = ctx.body.texts('orderIds');
    ctx.body.done();
    if (new Set(ids).size !== ids.length) ctx.body.invalid('orderIds', 'A table is ticked twice.');
    if (ids.length < 2) ctx.body.invalid('orderIds', 'Tick two or more tables.');
    ctx.body.done();
    const orders = ids.map((id) => findOrder(ctx.r, id));
    for (const order of orders) {
      const name = tableNameOf(ctx.r, order);
      if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `The order of ${name} is ${order.status}.`);
      if (order.orderType !== 'dine_in' || !order.tableId) fail(409, 'NOT_A_TABLE', `Order #${order.orderNumber} is not on a table.`);
      if (mergeGroupOf(ctx.r, order.id)) fail(409, 'ALREADY_MERGED', `${name} is merged with other tables already.`);
      if (hasBill(ctx.r, order)) fail(409, 'ORDER_BILLED', `${name} already has a bill. Take it back first (Add items in the payment window).`);
    }
    ctx.r.mergeGroups.push({ id: ctx.r.nextId('merge'), orderIds: [...ids], billId: null });
    touchMembers(ctx, ids);
    return undefined;
  });

  api.post('/api/v1/orders/:id/unmerge-tables', { permission: [...MERGERS] }, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.body.done();
    const group = mergeGroupOf(ctx.r, order.id) ?? fail(409, 'NOT_MERGED', 'This table is not merged with another.');
    if (group.billId && ctx.r.bills.get(group.billId)?.status !== 'void') {
      fail(409, 'MERGED_BILL', 'The merged tables have one bill. Take the bill back first (Add items in the payment window), then unmerge them.');
    }
    ctx.r.mergeGroups.splice(ctx.r.mergeGroups.indexOf(group), 1);
    touchMembers(ctx, group.orderIds);
    return undefined;
  });

  /** Every group of merged tables (taking them apart removes their group), with its one bill once made. */
  api.get('/dev/merge-groups', { access: 'open' }, (ctx) => ctx.r.mergeGroups.map((g) => ({ id: g.id, orderIds: [...g.orderIds], billId: g.billId })));

  api.get('/api/v1/orders/:id/merge-group', {}, (ctx): MergeGroup | null => {
    const order = findOrder(ctx.r, ctx.params.id);
    const group = mergeGroupOf(ctx.r, order.id);
    return group ? groupView(ctx.r, group) : null;
  });

  api.post('/api/v1/orders/:id/bill-merged-tables', { permission: 'bills.settle', once: true }, (ctx) => {
    const pressed = findOrder(ctx.r, ctx.params.id);
    ctx.body.done();
    const group = mergeGroupOf(ctx.r, pressed.id) ?? fail(409, 'NOT_MERGED', 'This table is not merged with another.');
    if (group.billId && ctx.r.bills.get(group.billId)?.status !== 'void') fail(409, 'ORDER_BILLED', 'The merged tables already have their bill.');
    // The pressed table's order carries the one bill; every table is checked before anything changes.
    const orders = [pressed, ...group.orderIds.filter((id) => id !== pressed.id).map((id) => ctx.r.orders.get(id)!)];
    const name = (o: OrderRecord) => ctx.r.tables.find((t) => t.id === o.tableId)?.name ?? `order #${o.orderNumber}`;
    for (const order of orders) assertBillable(ctx, order, name(order));
    const lines: BilledLine[] = orders.flatMap((o) => billedLines(ctx.r, o));
    if (lines.length === 0) fail(409, 'NOTHING_TO_BILL', 'There is nothing to bill on these tables.');
    for (const order of orders) {
      for (const line of order.lines.filter((l) => isLive(l) && isHeld(l))) {
        line.status = 'cancelled';
        line.held = false;
        line.cancelReason = 'On hold when the bill was made';
        line.cancelledById = ctx.user.id;
        line.statusAt = ctx.now;
      }
    }
    const bill = makeBill(ctx.r, pressed, ctx.user.id, lines, false);
    group.billId = bill.id;
    for (const order of orders) {
      order.billId = bill.id;
      ctx.bump(order);
      if (order.tableId) ctx.changed('tables.changed', order.tableId);
    }
    return groupView(ctx.r, group);
  });
}
