import type { Bill, BillingConfig, BillSummary } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { addPayment, billedLines, billSummary, billView, dayOf, dueOf, findBill, makeBill, recompute, type BillRecord } from '../model/bills.ts';
import type { Discount } from '../model/money.ts';
import { findCustomer, findDeliveryPerson } from '../model/customers.ts';
import { findOrder, isHeld, isLive } from '../model/orders.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { openShiftOf } from '../model/shifts.ts';
import { retireSharedTable } from '../model/tables.ts';
import type { Api, Ctx } from '../rules.ts';
import { requireOpenShift } from './shifts.ts';

function methodOf(ctx: Ctx<unknown>, methodId: string, field: string) {
  const method = ctx.r.billing.paymentMethods.find((m) => m.id === methodId && m.isActive);
  if (!method) ctx.body.invalid(field, 'Choose a payment method.');
  return method;
}

/** The order's table is free once its bill is settled; a merged group's one bill frees every table of the group. */
function settle(ctx: Ctx<unknown>, bill: BillRecord): void {
  bill.status = 'paid';
  const billed = [...ctx.r.orders.values()].filter((o) => o.id === bill.orderId || (o.billId === bill.id && o.status === 'open'));
  for (const order of billed) {
    order.status = 'completed';
    order.closedAt = ctx.now;
    retireSharedTable(ctx.r, order);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
  }
}

/** After payments were added: a bill with nothing left to pay is settled, else its order moves on. */
export function afterPayment(ctx: Ctx<unknown>, bill: BillRecord): void {
  if (dueOf(bill) === 0) settle(ctx, bill);
  else ctx.bump(ctx.r.orders.get(bill.orderId)!);
}

/** Bills, discounts and service charge, payments, refunds, tips and voids. */
export function billsArea(api: Api): void {
  const view = (r: Restaurant, bill: BillRecord): Bill => billView(r, bill);
  const unpaid = (bill: BillRecord) => {
    if (bill.status !== 'unpaid') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is ${bill.status.replace('_', ' ')}.`);
  };

  api.get('/api/v1/billing', {}, (ctx): BillingConfig => ({
    paymentMethods: ctx.r.billing.paymentMethods,
    settings: { discountLimitBp: ctx.r.billing.discountLimitBp, pricesIncludeTax: ctx.r.billing.pricesIncludeTax, roundToRupee: ctx.r.billing.roundToRupee },
  }));

  api.post('/api/v1/orders/:id/bill', { permission: 'bills.settle', once: true }, (ctx): Bill => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    const serviceCharge = ctx.body.bool('serviceCharge');
    ctx.body.done();
    if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
    const current = order.billId ? ctx.r.bills.get(order.billId) : undefined;
    if (current && current.status !== 'void') fail(409, 'ORDER_BILLED', `This order already has bill ${current.invoiceNumber}.`);
    const live = order.lines.filter(isLive);
    if (live.some((l) => l.status === 'new' && !l.held)) fail(409, 'ITEMS_NOT_SENT', 'Send all items to the kitchen first.');
    if (order.changes.some((c) => c.status === 'pending')) fail(409, 'KITCHEN_CHANGED', 'The kitchen has not answered a cancel request yet.');
    const lines = billedLines(ctx.r, order);
    if (lines.length === 0) fail(409, 'NOTHING_TO_BILL', 'There is nothing to bill on this order.');
    // What is still on hold is taken off the order with the bill.
    for (const line of live.filter(isHeld)) {
      line.status = 'cancelled';
      line.held = false;
      line.cancelReason = 'On hold when the bill was made';
      line.cancelledById = ctx.user.id;
      line.statusAt = ctx.now;
    }
    const bill = makeBill(ctx.r, order, ctx.user.id, lines, serviceCharge);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return view(ctx.r, bill);
  });

  api.get('/api/v1/bills', {}, (ctx): BillSummary[] => {
    const date = ctx.query.get('date');
    const search = (ctx.query.get('search') ?? '').trim().toLowerCase();
    return [...ctx.r.bills.values()]
      .filter((b) => !date || dayOf(ctx.r.clock.iso(b.createdAt)) === date)
      .map((b) => billSummary(ctx.r, b))
      .filter((s) => !search || [s.invoiceNumber, `#${s.orderNumber}`, s.tableName ?? ''].some((t) => t.toLowerCase().includes(search)))
      .reverse();
  });

  api.get('/api/v1/bills/:id', {}, (ctx): Bill => view(ctx.r, findBill(ctx.r, ctx.params.id)));

  api.post('/api/v1/bills/:id/adjust', { permission: 'bills.settle' }, (ctx): Bill => {
    const bill = findBill(ctx.r, ctx.params.id);
    const b = ctx.body;
    let discount: Discount | null = null;
    let reason: string | null = null;
    if (b.has('discount')) {
      const d = b.raw.discount as Record<string, unknown>;
      const kind = d && typeof d === 'object' ? d.kind : undefined;
      const value = d && typeof d === 'object' ? d.value : undefined;
      if ((kind !== 'percent' && kind !== 'amount') || typeof value !== 'number' || !Number.isSafeInteger(value) || value <= 0 || (kind === 'percent' && value > 10000)) {
        b.invalid('discount', 'Enter a valid discount.');
      } else {
        discount = kind === 'percent' ? { kind, bp: value } : { kind, minor: value };
        reason = typeof d.reason === 'string' && d.reason.trim() ? d.reason.trim().slice(0, 200) : 'Discount given';
      }
    }
    const voucherCode = b.optText('voucherCode', { max: 40 })?.trim().toUpperCase() ?? null;
    const serviceCharge = b.bool('serviceCharge');
    b.done();
    unpaid(bill);
    if (bill.paidMinor > 0) fail(409, 'BILL_PART_PAID', 'Part of this bill is paid: the discount can no longer change.');
    if (voucherCode) {
      discount = ctx.r.billing.vouchers[voucherCode] ?? fail(422, 'VALIDATION_FAILED', 'This voucher code is not valid.', { voucherCode: 'Unknown voucher code.' });
      reason = `Voucher ${voucherCode}`;
    } else if (discount) {
      const subtotal = bill.totals.subtotalMinor;
      const bp = discount.kind === 'percent' ? discount.bp : subtotal > 0 ? (discount.minor * 10000) / subtotal : 0;
      // Above the limit only a large-discount right (or a manager's approval of it) will do.
      if (bp > ctx.r.billing.discountLimitBp) ctx.require('bills.discount_large', { approval: true });
      else if (!ctx.can('bills.discount_large')) ctx.require('bills.discount', { approval: true });
    }
    bill.discount = discount;
    bill.discountReason = reason;
    bill.voucherCode = voucherCode;
    bill.serviceCharge = serviceCharge;
    recompute(ctx.r, bill);
    ctx.bump(ctx.r.orders.get(bill.orderId)!);
    return view(ctx.r, bill);
  });

  api.post('/api/v1/bills/:id/payments', { permission: 'bills.settle', once: true }, (ctx): Bill => {
    const bill = findBill(ctx.r, ctx.params.id);
    const order = ctx.r.orders.get(bill.orderId)!;
    const lines = ctx.body.list(
      'payments',
      (p) => ({
        methodId: p.text('methodId', { required: true }),
        amountMinor: p.int('amountMinor', { min: 1 }),
        tenderedMinor: p.optInt('tenderedMinor', { min: 1 }) ?? null,
        reference: p.optText('reference', { max: 60 })?.trim() ?? null,
      }),
      { max: 10 },
    );
    const methods = lines.map((l, i) => methodOf(ctx, l.methodId, `payments.${i}.methodId`));
    ctx.body.done();
    unpaid(bill);
    requireOpenShift(ctx);
    const due = dueOf(bill);
    const sum = lines.reduce((a, l) => a + l.amountMinor, 0);
    if (sum > due) ctx.body.invalid('payments', `Only ${(due / 100).toFixed(2)} is left to pay.`);
    lines.forEach((l, i) => {
      const method = methods[i]!;
      if (l.tenderedMinor !== null && method.kind !== 'cash') ctx.body.invalid(`payments.${i}.tenderedMinor`, 'Only cash is handed over.');
      if (l.tenderedMinor !== null && l.tenderedMinor < l.amountMinor) ctx.body.invalid(`payments.${i}.tenderedMinor`, 'Cash received is less than the amount.');
      if ((method.isCredit || method.isWallet || method.isLoyalty) && !order.customerId) ctx.body.invalid(`payments.${i}.methodId`, 'This order has no customer account.');
      if (method.isRider && !order.deliveryPersonId) ctx.body.invalid(`payments.${i}.methodId`, 'This order has no delivery person.');
    });
    ctx.body.done();
    for (const method of methods) {
      // A user who may take only one kind of payment takes that kind.
      if (method!.kind === 'cash' && ctx.can('bills.pay_upi')) ctx.require('bills.pay_cash');
      if ((method!.kind === 'upi' || method!.kind === 'card') && ctx.can('bills.pay_cash')) ctx.require('bills.pay_upi');
    }
    // Credit goes on the customer's account, within its limit; a rider's collection stays with the rider.
    const credit = lines.reduce((a, l, i) => a + (methods[i]!.isCredit ? l.amountMinor : 0), 0);
    const customer = credit > 0 ? findCustomer(ctx.r, order.customerId!) : null;
    if (customer && !customer.creditEnabled) fail(409, 'CREDIT_OFF', 'Credit is switched off for this customer.');
    if (customer && customer.creditLimitMinor !== null && customer.balanceMinor + credit > customer.creditLimitMinor && !ctx.can('customers.credit')) {
      fail(409, 'CREDIT_LIMIT', `This is over ${customer.name}'s credit limit.`);
    }
    lines.forEach((l, i) => {
      addPayment(ctx.r, bill, methods[i]!, l.amountMinor, l.tenderedMinor, l.reference, ctx.user.id, String(ctx.body.raw.requestId));
      if (methods[i]!.isRider) {
        findDeliveryPerson(ctx.r, order.deliveryPersonId!).cashHeld.push({ orderId: order.id, orderNumber: order.orderNumber, amountMinor: l.amountMinor });
      }
    });
    if (customer) customer.balanceMinor += credit;
    afterPayment(ctx, bill);
    return view(ctx.r, bill);
  });

  api.post('/api/v1/bills/:id/add-items', { permission: 'bills.settle' }, (ctx) => {
    const bill = findBill(ctx.r, ctx.params.id);
    unpaid(bill);
    if (bill.paidMinor > 0) fail(409, 'BILL_PART_PAID', 'Part of this bill is paid: it cannot be taken back.');
    const order = ctx.r.orders.get(bill.orderId)!;
    bill.status = 'void';
    bill.voidReason = 'Taken back to add items';
    order.billId = null;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
  });

  api.post('/api/v1/bills/:id/void', { permission: 'bills.void', approval: true }, (ctx) => {
    const bill = findBill(ctx.r, ctx.params.id);
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    if (reason && reason.length < 3) ctx.body.invalid('reason', 'Give a reason of at least 3 characters.');
    ctx.body.done();
    unpaid(bill);
    if (bill.paidMinor > 0) fail(409, 'BILL_PART_PAID', 'Part of this bill is paid: refund it instead.');
    const order = ctx.r.orders.get(bill.orderId)!;
    bill.status = 'void';
    bill.voidReason = reason;
    bill.voidedById = ctx.user.id;
    bill.voidedAt = ctx.now;
    order.billId = null;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
  });

  api.post('/api/v1/bills/:id/refund', { permission: 'bills.refund', approval: true }, (ctx): Bill => {
    const bill = findBill(ctx.r, ctx.params.id);
    const amountMinor = ctx.body.int('amountMinor', { min: 1 });
    const method = methodOf(ctx, ctx.body.text('methodId', { required: true }), 'methodId');
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    ctx.body.done();
    if (bill.status !== 'paid' && bill.status !== 'partially_refunded') fail(409, 'BILL_NOT_PAID', `Bill ${bill.invoiceNumber} is ${bill.status.replace('_', ' ')}.`);
    const left = bill.paidMinor - bill.refundedMinor;
    if (amountMinor > left) fail(422, 'VALIDATION_FAILED', 'That is more than was paid.', { amountMinor: `At most ${(left / 100).toFixed(2)}.` });
    bill.payments.push({ id: ctx.r.nextId('pay'), kind: 'refund', methodId: method!.id, methodName: method!.name, amountMinor, tenderedMinor: null, reference: null, at: ctx.now, byId: ctx.user.id, reason, shiftId: openShiftOf(ctx.r, ctx.user.id)?.id ?? null });
    bill.refundedMinor += amountMinor;
    bill.status = bill.refundedMinor >= bill.paidMinor ? 'refunded' : 'partially_refunded';
    ctx.bump(ctx.r.orders.get(bill.orderId)!);
    return view(ctx.r, bill);
  });

  // ---- Test controls ----

  /** Every bill as the main PC holds it: the orders it bills, its dishes by order line, and each payment with who took it, in which shift, by which press. */
  api.get('/dev/bills', { access: 'open' }, (ctx) =>
    [...ctx.r.bills.values()].map((bill) => ({
      id: bill.id,
      orderId: bill.orderId,
      orderIds: [...ctx.r.orders.values()].filter((o) => o.billId === bill.id).map((o) => o.id),
      invoiceNumber: bill.invoiceNumber,
      status: bill.status,
      totalMinor: bill.totals.totalMinor,
      paidMinor: bill.paidMinor,
      discountMinor: bill.totals.discountMinor,
      dueMinor: bill.status === 'unpaid' ? dueOf(bill) : 0,
      createdById: bill.createdById,
      createdAt: ctx.r.clock.iso(bill.createdAt),
      mergedInto: bill.mergedInto,
      lines: bill.lines.map((l) => ({ orderId: l.orderId ?? bill.orderId, lineId: l.lineId ?? null, itemName: l.itemName, quantity: l.quantity })),
      payments: bill.payments.map((p) => ({
        id: p.id,
        kind: p.kind,
        methodId: p.methodId,
        methodName: p.methodName,
        amountMinor: p.amountMinor,
        tenderedMinor: p.tenderedMinor,
        reference: p.reference,
        byId: p.byId,
        shiftId: p.shiftId ?? null,
        requestId: p.requestId ?? null,
        at: ctx.r.clock.iso(p.at),
      })),
    })),
  );

  api.post('/api/v1/bills/:id/tips', { permission: 'bills.settle' }, (ctx): Bill => {
    const bill = findBill(ctx.r, ctx.params.id);
    const amountMinor = ctx.body.int('amountMinor', { min: 1, max: 10_000_000 });
    const method = methodOf(ctx, ctx.body.text('methodId', { required: true }), 'methodId');
    ctx.body.done();
    if (bill.status === 'void') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is void.`);
    bill.payments.push({ id: ctx.r.nextId('pay'), kind: 'tip', methodId: method!.id, methodName: method!.name, amountMinor, tenderedMinor: null, reference: null, at: ctx.now, byId: ctx.user.id, reason: null, shiftId: openShiftOf(ctx.r, ctx.user.id)?.id ?? null });
    ctx.bump(ctx.r.orders.get(bill.orderId)!);
    return view(ctx.r, bill);
  });
}

