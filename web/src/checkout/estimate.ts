import type { Menu } from '../api/contract/menu';
import type { Order } from '../api/contract/orders';

/** The service charge the main PC is expected to add, shown beside the service box. */
export interface ServiceEstimate {
  estimateMinor: number;
  /** "Food 5%", one per category rate, in the order first met. */
  rates: string[];
}

const plain = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2, useGrouping: false });

/** Over the order's items that are neither cancelled nor held; null when nothing would be charged. */
export function serviceEstimate(order: Pick<Order, 'items'>, menu: Pick<Menu, 'items' | 'categories'>): ServiceEstimate | null {
  let estimate = 0;
  const rates: string[] = [];
  for (const line of order.items) {
    if (line.status === 'cancelled' || (line.status === 'new' && line.held)) continue;
    const item = menu.items.find((i) => i.id === line.menuItemId);
    const category = item ? menu.categories.find((c) => c.id === item.categoryId) : undefined;
    if (!category || !(category.serviceChargeBp > 0)) continue;
    // Integer rounding, halves up, per item.
    const base = line.quantity * (line.unitPriceMinor + line.modifiersPriceMinor) * category.serviceChargeBp;
    estimate += Math.floor((base + 5000) / 10000);
    const rate = `${category.name} ${plain.format(category.serviceChargeBp / 100)}%`;
    if (!rates.includes(rate)) rates.push(rate);
  }
  return estimate > 0 ? { estimateMinor: estimate, rates } : null;
}
