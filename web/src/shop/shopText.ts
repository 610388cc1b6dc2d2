import type { ShopOrder, ShopRefund } from '../api/contract/shop';

export type Section = 'delivery' | 'takeaway';

/** An app order of type delivery is a delivery; any other type is a pickup, filed as takeaway. */
export const sectionOf = (o: Pick<ShopOrder | ShopRefund, 'orderType'>): Section => (o.orderType === 'delivery' ? 'delivery' : 'takeaway');

export const isWebOrder = (o: Pick<ShopOrder, 'channel'>) => o.channel === 'web';

export const paidOnline = (o: Pick<ShopOrder, 'advance'>) => o.advance?.status === 'success';

export function cardName(o: ShopOrder): string {
  if (!isWebOrder(o)) return `App #${o.number}`;
  return `${sectionOf(o) === 'delivery' ? 'Delivery' : 'Takeaway'} #${o.number}`;
}

export function totalLabel(o: ShopOrder): string {
  if (paidOnline(o)) return 'Total (paid online)';
  return sectionOf(o) === 'delivery' ? 'Total (cash on delivery)' : 'Total (cash on pickup)';
}

export const itemCount = (o: Pick<ShopOrder, 'items'>) => o.items.reduce((n, l) => n + l.quantity, 0);
