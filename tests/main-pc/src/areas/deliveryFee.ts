import type { DeliveryFeeAnswer, Order } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { deliveryDetails } from '../model/deliveryDetails.ts';
import type { DeliveryFeeRecord } from '../model/deliveryFees.ts';
import { findOrder, orderView } from '../model/orders.ts';
import type { Api } from '../rules.ts';

/** The delivery charge of an order: how it came about, and a change by hand with the reason kept. */
export function deliveryFeeArea(api: Api): void {
  api.get('/api/v1/delivery-fee/orders/:id', {}, (ctx): DeliveryFeeAnswer => {
    const order = findOrder(ctx.r, ctx.params.id);
    if (order.orderType !== 'delivery') fail(409, 'NOT_DELIVERY', 'Only a delivery order has a delivery charge.');
    return { details: deliveryDetails(ctx.r, order.id) };
  });

  api.post('/api/v1/delivery-fee/override/:id', { permission: ['orders.modify', 'bills.settle'], once: true }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const rules = ctx.r.deliveryCharge;
    const fee = ctx.body.int('newFeeMinor', { min: 0, max: rules.maxFeeMinor });
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    if (reason !== '' && reason.length < 3) ctx.body.invalid('reason', 'At least 3 letters.');
    ctx.expectVersion(order);
    if (order.orderType !== 'delivery') fail(409, 'NOT_DELIVERY', 'Only a delivery order has a delivery charge.');
    if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
    if (order.deliveryStatus === 'picked_up' || order.deliveryStatus === 'delivered') fail(409, 'DELIVERY_STARTED', 'The rider has this order: its charge cannot change now.');
    if (!rules.allowed) fail(409, 'HAND_SET_OFF', 'The delivery charge cannot be set by hand here.');
    let approvedById: string | null = null;
    if (rules.needsApproval) {
      ctx.require(rules.approvalPermission, { approval: true });
      if (!ctx.can(rules.approvalPermission)) approvedById = ctx.r.approvals.get(String(ctx.body.raw.approvalToken))?.approverId ?? null;
    }
    const record: DeliveryFeeRecord = ctx.r.deliveryFees.get(order.id) ?? { orderId: order.id, method: 'counter', distanceM: null, ruleFeeMinor: null, feeMinor: 0, discountMinor: 0, changes: [] };
    if (fee === record.feeMinor) fail(409, 'SAME_CHARGE', 'That is the charge already.');
    record.changes.push({ at: ctx.now, fromMinor: record.feeMinor, toMinor: fee, byId: ctx.user.id, approvedById, via: 'order', reason });
    record.feeMinor = fee;
    ctx.r.deliveryFees.set(order.id, record);
    ctx.bump(order);
    return orderView(ctx.r, order);
  });
}
