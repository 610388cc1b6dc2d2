import type { Order, PaymentMethod } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { addPayment, billedLines, dueOf, makeBill } from '../model/bills.ts';
import { findOrder, isLive, orderView } from '../model/orders.ts';
import type { Api } from '../rules.ts';

/** Orders of the delivery platforms: handed to the platform's rider and charged to the platform. */
export function platformOrdersArea(api: Api): void {
  api.post('/api/v1/orders/:id/charge-platform', { permission: 'bills.settle' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.body.done();
    if (!order.platformId) fail(409, 'NOT_PLATFORM_ORDER', 'Only an order of a delivery platform is charged to the platform.');
    if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
    const live = order.lines.filter(isLive);
    if (live.length === 0 || live.some((l) => l.status !== 'served')) {
      fail(409, 'NOT_SERVED', 'Picked up is possible once the kitchen has served everything.');
    }
    let bill = order.billId ? ctx.r.bills.get(order.billId) : undefined;
    if (bill && bill.status !== 'unpaid' && bill.status !== 'void') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is ${bill.status}.`);
    if (!bill || bill.status === 'void') bill = makeBill(ctx.r, order, ctx.user.id, billedLines(ctx.r, order), false);
    const platform: PaymentMethod = {
      id: `platform-${order.platformId}`,
      name: order.platformName ?? 'Delivery platform',
      kind: 'other',
      isActive: true,
      isCredit: false,
      isWallet: false,
      isLoyalty: false,
      isRider: false,
    };
    const due = dueOf(bill);
    if (due > 0) addPayment(ctx.r, bill, platform, due, null, order.platformOrderNo, ctx.user.id);
    bill.status = 'paid';
    order.status = 'completed';
    order.closedAt = ctx.now;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return orderView(ctx.r, order);
  });
}
