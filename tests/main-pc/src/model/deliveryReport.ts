import type { DeliveryBandRow, DeliveryChangeRow, DeliveryDayRow, DeliveryMethodRow, DeliveryReport } from '../../../../web/src/api/contract/index.ts';
import { businessDate } from './businessDay.ts';
import { bandOf, BY_DISTANCE, DISTANCE_BANDS, type DeliveryFeeRecord } from './deliveryFees.ts';
import type { Range } from './reports.ts';
import { staffName } from './reports.ts';
import type { Restaurant } from './restaurant.ts';

/**
 * Every delivery charge the main PC knows: those kept with till orders, and
 * those of accepted orders from the restaurant's own app (priced by road
 * distance, or the flat charge without one).
 */
function charges(r: Restaurant): DeliveryFeeRecord[] {
  const fromApp = r.shopOrders
    .filter((o) => o.orderType === 'delivery' && o.status === 'accepted' && o.orderId && !r.deliveryFees.has(o.orderId))
    .map(
      (o): DeliveryFeeRecord => ({
        orderId: o.orderId!,
        method: o.distanceM !== null ? 'slabs' : 'flat',
        distanceM: o.distanceM,
        ruleFeeMinor: o.distanceM !== null ? o.deliveryFeeMinor : null,
        feeMinor: o.deliveryFeeMinor,
        discountMinor: 0,
        changes: [],
      }),
    );
  return [...r.deliveryFees.values(), ...fromApp];
}

/** The screen names the distance rules itself; the other ways are named here. */
const METHOD_WORDS: Partial<Record<string, string>> = { flat: 'Flat charge', counter: 'Typed at the counter' };

/**
 * Delivery orders that were accepted and not cancelled, by the business date
 * of the order, each once, with the charge now on the order.
 */
export function deliveryReport(r: Restaurant, range: Range): DeliveryReport {
  const counted = charges(r)
    .map((fee) => ({ fee, order: r.orders.get(fee.orderId)! }))
    .filter(({ order }) => order && order.orderType === 'delivery' && order.status !== 'cancelled')
    .map((x) => ({ ...x, date: businessDate(x.order.createdAt) }))
    .filter(({ date }) => date >= range.from && date <= range.to)
    .sort((a, b) => a.order.createdAt - b.order.createdAt);

  const byDay = new Map<string, DeliveryDayRow>();
  const byBand = new Map<string, DeliveryBandRow>();
  const byMethod = new Map<string, DeliveryMethodRow>();
  const changes: DeliveryChangeRow[] = [];
  const distances: number[] = [];
  let charged = 0;
  let discount = 0;
  let rule = 0;
  let handSetDifference = 0;
  for (const { fee, order, date } of counted) {
    charged += fee.feeMinor;
    discount += fee.discountMinor;
    const day = byDay.get(date) ?? { businessDate: date, orders: 0, chargedMinor: 0, discountMinor: 0 };
    day.orders += 1;
    day.chargedMinor += fee.feeMinor;
    day.discountMinor += fee.discountMinor;
    byDay.set(date, day);
    const band = bandOf(fee.distanceM);
    const bandRow = byBand.get(band) ?? { label: band, orders: 0, chargedMinor: 0 };
    bandRow.orders += 1;
    bandRow.chargedMinor += fee.feeMinor;
    byBand.set(band, bandRow);
    const method = byMethod.get(fee.method) ?? { method: METHOD_WORDS[fee.method] ?? fee.method, orders: 0, chargedMinor: 0 };
    method.orders += 1;
    method.chargedMinor += fee.feeMinor;
    byMethod.set(fee.method, method);
    if (fee.distanceM !== null) distances.push(fee.distanceM);
    if (BY_DISTANCE.includes(fee.method) && fee.ruleFeeMinor !== null) {
      rule += fee.ruleFeeMinor;
      if (fee.changes.length > 0) handSetDifference += fee.feeMinor - fee.ruleFeeMinor;
    }
    for (const change of fee.changes) {
      changes.push({
        businessDate: businessDate(change.at),
        orderNumber: order.orderNumber,
        fromMinor: change.fromMinor,
        toMinor: change.toMinor,
        by: staffName(r, change.byId),
        approvedBy: change.approvedById ? staffName(r, change.approvedById) : null,
        via: change.via,
        reason: change.reason,
      });
    }
  }
  const bandOrder = [...DISTANCE_BANDS.map((b) => b.label), bandOf(null)];
  return {
    totals: {
      orders: counted.length,
      chargedMinor: charged,
      discountMinor: discount,
      handSetOrders: counted.filter(({ fee }) => fee.changes.length > 0).length,
      averageDistanceM: distances.length ? distances.reduce((a, b) => a + b, 0) / distances.length : null,
      longestDistanceM: distances.length ? Math.max(...distances) : null,
      byDistanceOrders: counted.filter(({ fee }) => BY_DISTANCE.includes(fee.method)).length,
      flatOrders: counted.filter(({ fee }) => fee.method === 'flat').length,
      counterOrders: counted.filter(({ fee }) => fee.method === 'counter').length,
      ruleMinor: rule,
      handSetDifferenceMinor: handSetDifference,
    },
    byDay: [...byDay.values()].sort((a, b) => a.businessDate.localeCompare(b.businessDate)),
    byBand: [...byBand.values()].sort((a, b) => bandOrder.indexOf(a.label) - bandOrder.indexOf(b.label)),
    byMethod: [...byMethod.values()],
    changes,
  };
}
