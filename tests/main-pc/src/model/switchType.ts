import type { PriceChannel, SwitchableType, SwitchPreview } from '../../../../web/src/api/contract/index.ts';
import { billedLines, type BillRecord } from './bills.ts';
import { feeOf } from './deliveryCharge.ts';
import { billTotals } from './money.ts';
import { isLive, lineTotal, type OrderRecord } from './orders.ts';
import { itemPrice } from './pricing.ts';
import type { Restaurant } from './restaurant.ts';

/** The channel whose prices an order of the type takes. */
export const channelOfType = (type: SwitchableType): PriceChannel => (type === 'takeaway' ? 'takeaway' : 'home_delivery');

export const liveBill = (r: Restaurant, order: OrderRecord): BillRecord | undefined => {
  const bill = order.billId ? r.bills.get(order.billId) : undefined;
  return bill && bill.status !== 'void' ? bill : undefined;
};

/** Paid for good: the order is closed, or its bill was paid (refunds included). */
export const isSettled = (r: Restaurant, order: OrderRecord) => {
  const status = liveBill(r, order)?.status;
  return order.status === 'completed' || status === 'paid' || status === 'partially_refunded' || status === 'refunded';
};

export interface SwitchPlan {
  preview: SwitchPreview;
  /** New unit price by line id, for the lines whose price changes. */
  prices: Map<string, number>;
  channel: PriceChannel;
}

/**
 * What switching `order` to `toType` with the charge `feeAfter` gives: the
 * lines move to the target type's rates (a price typed by hand stays), a bill
 * is worked out again with its discount and service charge, and the delivery
 * charge comes on top. Nothing is paid or refunded by the switch itself.
 */
export function planSwitch(r: Restaurant, order: OrderRecord, toType: SwitchableType, feeAfter: number): SwitchPlan {
  const channel = channelOfType(toType);
  const prices = new Map<string, number>();
  for (const line of order.lines.filter(isLive)) {
    if (line.priceByHand) continue;
    const item = r.menu.items.find((i) => i.id === line.menuItemId);
    const variant = line.variantId ? item?.variants.find((v) => v.id === line.variantId) : null;
    if (!item || (line.variantId && !variant)) continue;
    const price = itemPrice({ ...item, acUnset: false }, variant ? { ...variant, acUnset: false } : null, channel, order.priceTypeId, false);
    if (price !== null && price !== line.unitPriceMinor) prices.set(line.id, price);
  }
  const repriced: OrderRecord = { ...order, lines: order.lines.map((l) => (prices.has(l.id) ? { ...l, unitPriceMinor: prices.get(l.id)! } : l)) };

  const bill = liveBill(r, order);
  const amount = (o: OrderRecord) =>
    bill
      ? billTotals(billedLines(r, o), { discount: bill.discount, serviceCharge: bill.serviceCharge, pricesIncludeTax: r.billing.pricesIncludeTax, roundToRupee: r.billing.roundToRupee }).totalMinor
      : o.lines.filter(isLive).reduce((a, l) => a + lineTotal(l), 0);
  const feeBeforeMinor = feeOf(r, order.id);
  const currentTotalMinor = (bill ? bill.totals.totalMinor : amount(order)) + feeBeforeMinor;
  const revisedTotalMinor = amount(repriced) + feeAfter;
  const paid = bill ? Math.max(0, bill.paidMinor - bill.refundedMinor) : 0;
  const settled = isSettled(r, order);
  const dueAfterMinor = Math.max(0, revisedTotalMinor - paid);
  return {
    prices,
    channel,
    preview: {
      currentTotalMinor,
      revisedTotalMinor,
      feeBeforeMinor,
      feeAfterMinor: feeAfter,
      linesRepriced: prices.size,
      settled,
      dueBeforeMinor: Math.max(0, currentTotalMinor - paid),
      dueAfterMinor,
      additionalDueMinor: settled ? dueAfterMinor : 0,
      refundDueMinor: Math.max(0, paid - revisedTotalMinor),
    },
  };
}
