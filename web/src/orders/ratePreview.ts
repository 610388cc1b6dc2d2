import type { Menu } from '../api/contract/menu';
import type { Order } from '../api/contract/orders';
import { lenientPrice } from '../menu/prices';
import { liveLines } from './lines';

export interface RatePreview {
  changed: number;
  items: number;
  beforeMinor: number;
  afterMinor: number;
}

const usesRates = (order: Order) => !order.platformId && (order.source ?? 'direct') === 'direct';

/**
 * What a change of the order's rate would do to its live lines, before tax.
 * A line whose item or size left the menu, or that the menu cannot price,
 * keeps its own rate.
 */
export function ratePreview(order: Order, menu: Menu, rateId: string | null): RatePreview {
  const channel = order.priceChannel ?? null;
  const rate = usesRates(order) ? rateId : null;
  const preview: RatePreview = { changed: 0, items: 0, beforeMinor: 0, afterMinor: 0 };
  for (const line of liveLines(order)) {
    const item = menu.items.find((i) => i.id === line.menuItemId);
    const variant = line.variantId ? item?.variants.find((v) => v.id === line.variantId) : null;
    let unit = line.unitPriceMinor;
    if (item && (!line.variantId || variant)) unit = lenientPrice(variant ?? item, channel, rate) ?? line.unitPriceMinor;
    preview.beforeMinor += line.quantity * (line.unitPriceMinor + line.modifiersPriceMinor);
    preview.afterMinor += line.quantity * (unit + line.modifiersPriceMinor);
    if (unit !== line.unitPriceMinor) {
      preview.changed += 1;
      preview.items += line.quantity;
    }
  }
  return preview;
}

/** "1 item will be repriced (2 in all). Items sent to the kitchen are repriced too." */
export function ratePreviewText(p: RatePreview): string {
  const count = `${p.changed}${p.changed === 1 ? ' item' : ' items'} will be repriced`;
  const all = p.items !== p.changed ? ` (${p.items} in all)` : '';
  return `${count}${all}. Items sent to the kitchen are repriced too.`;
}

/** Rates offered for an order: a direct order's active rates and its own. */
export function rateTypes(order: Order | null, menu: Menu) {
  if (!order || order.platformId || order.source !== 'direct') return [];
  return (menu.priceTypes ?? []).filter((t) => t.isActive || t.id === order.priceTypeId);
}

export function rateName(types: { id: string; name: string }[], id: string | null): string {
  if (id === null) return 'Standard';
  return types.find((t) => t.id === id)?.name ?? 'this rate';
}
