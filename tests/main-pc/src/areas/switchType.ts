import type { HandSetRules, SwitchableType, SwitchPreview } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { billedLines, recompute } from '../model/bills.ts';
import { handSetView } from '../model/deliveryCharge.ts';
import type { DeliveryFeeRecord } from '../model/deliveryFees.ts';
import { findOrder, type OrderRecord } from '../model/orders.ts';
import { isSettled, liveBill, planSwitch } from '../model/switchType.ts';
import type { Api, Ctx } from '../rules.ts';

const TYPES = ['takeaway', 'delivery'] as const;
const VIEWERS = ['orders.switch_type', 'orders.create', 'bills.settle'] as const;

interface SwitchInput {
  toType: SwitchableType;
  address: string;
  phone: string;
  name: string;
  feeMinor: number;
  /** The charge was typed at the counter (the restaurant charges by distance). */
  typed: boolean;
  reason: string;
}

/** Reads and checks a switch body; the version is checked first so a stale screen hears that. */
function readSwitch(ctx: Ctx<{ id: string }>, order: OrderRecord): SwitchInput {
  ctx.expectVersion(order);
  const b = ctx.body;
  const toType = b.oneOf('toType', TYPES);
  const delivery = toType === 'delivery';
  const address = delivery ? b.text('deliveryAddress', { required: true, max: 300 }).trim() : '';
  const phone = delivery ? b.text('customerPhone', { required: true, max: 30 }).trim() : '';
  const name = delivery ? b.text('customerName', { max: 80 }).trim() : '';
  const reason = b.text('reason', { max: 200 }).trim() || 'Order type changed';
  const rules = ctx.r.deliveryCharge;
  let feeMinor = 0;
  let typed = false;
  if (delivery && rules.distanceRule) {
    if (!rules.allowed) {
      fail(409, 'FEE_NOT_ALLOWED', 'This restaurant charges delivery by road distance, and a charge cannot be typed at the counter: this order cannot be switched to Delivery.');
    }
    feeMinor = b.int('deliveryFeeMinor', { min: 0 });
    if (feeMinor > rules.maxFeeMinor) b.invalid('deliveryFeeMinor', 'That charge is too large.');
    typed = true;
  } else if (b.has('deliveryFeeMinor')) {
    b.invalid('deliveryFeeMinor', delivery ? 'This restaurant’s delivery charge is fixed; it cannot be typed.' : 'A takeaway has no delivery charge.');
  } else if (delivery) {
    feeMinor = rules.flatFeeMinor;
  }
  b.done();

  if (order.platformId || order.source !== 'direct') fail(409, 'PLATFORM_ORDER', 'A platform’s order keeps its type.');
  if (order.mergeLabel) fail(409, 'MERGED_ORDER', 'An order of merged tables cannot change its type.');
  if (order.status === 'cancelled') fail(409, 'ORDER_CLOSED', 'This order is cancelled.');
  if (order.orderType === 'dine_in') fail(409, 'NOT_SWITCHABLE', 'Only takeaway and delivery orders switch between the two.');
  if (order.orderType === toType) fail(409, 'SAME_TYPE', `This order is a ${toType} already.`);
  return { toType, address, phone, name, feeMinor, typed, reason };
}

/** Takeaway ⇄ delivery on the same order: items, tickets, bill and payments stay. */
export function switchTypeArea(api: Api): void {
  api.get('/api/v1/delivery-fee/hand-set', {}, (ctx): HandSetRules => handSetView(ctx.r));

  // A preview changes nothing and is never stored for replay: each one is worked out afresh.
  api.post('/api/v1/orders/:id/switch-type/preview', { permission: [...VIEWERS] }, (ctx): SwitchPreview => {
    const order = findOrder(ctx.r, ctx.params.id);
    const input = readSwitch(ctx, order);
    return planSwitch(ctx.r, order, input.toType, input.feeMinor).preview;
  });

  api.post('/api/v1/orders/:id/switch-type', { permission: [...VIEWERS], once: true }, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    const input = readSwitch(ctx, order);
    ctx.require(isSettled(ctx.r, order) ? 'orders.switch_type_paid' : 'orders.switch_type', { approval: true });
    const rules = ctx.r.deliveryCharge;
    let approvedById: string | null = null;
    if (input.typed && rules.needsApproval && !ctx.can(rules.approvalPermission)) {
      ctx.require(rules.approvalPermission, { approval: true, tokenField: 'feeApprovalToken' });
      approvedById = ctx.r.approvals.get(String(ctx.body.raw.feeApprovalToken))?.approverId ?? null;
    }

    const plan = planSwitch(ctx.r, order, input.toType, input.feeMinor);
    const box = order.tableId;
    const feeBefore = plan.preview.feeBeforeMinor;
    order.orderType = input.toType;
    order.priceChannel = plan.channel;
    for (const line of order.lines) {
      const price = plan.prices.get(line.id);
      if (price !== undefined) line.unitPriceMinor = price;
    }
    // A box belongs to one kind of order; the order leaves it.
    order.tableId = null;
    if (input.toType === 'delivery') {
      order.deliveryAddress = input.address;
      order.customerPhone = input.phone;
      order.customerName = input.name || null;
      const record: DeliveryFeeRecord = {
        orderId: order.id,
        method: input.typed ? 'counter' : 'flat',
        distanceM: null,
        ruleFeeMinor: null,
        feeMinor: input.feeMinor,
        discountMinor: 0,
        changes: input.typed ? [{ at: ctx.now, fromMinor: feeBefore, toMinor: input.feeMinor, byId: ctx.user.id, approvedById, via: 'switch', reason: input.reason }] : [],
      };
      ctx.r.deliveryFees.set(order.id, record);
    } else {
      order.deliveryAddress = null;
      order.deliveryPersonId = null;
      order.deliveryPersonName = null;
      order.deliveryPayment = null;
      ctx.r.deliveryFees.delete(order.id);
    }
    const bill = liveBill(ctx.r, order);
    if (bill) {
      bill.lines = billedLines(ctx.r, order);
      recompute(ctx.r, bill);
    }
    ctx.bump(order);
    if (box) ctx.changed('tables.changed', box);
    return undefined;
  });
}
