import type { Menu, MenuItem, MenuVariant, PriceFields, PriceType } from '../api/contract/menu';
import { formatMoney } from '../ui/money';

const present = (value: number | null | undefined): value is number => value !== undefined && value !== null;

/** First present price of the rate, channel and base tables, ignoring strictness and `acUnset`. */
export function lenientPrice(p: PriceFields, channel: string | null, rateId: string | null): number | null {
  if (rateId !== null && channel === 'non_ac' && present(p.typeRatesNonAc?.[rateId])) return p.typeRatesNonAc[rateId]!;
  if (rateId !== null && present(p.typeRates?.[rateId])) return p.typeRates[rateId]!;
  if (channel !== null && present(p.rates?.[channel])) return p.rates[channel]!;
  return present(p.priceMinor) ? p.priceMinor : null;
}

function strictPrice(p: PriceFields, channel: string | null, rateId: string | null): number | null {
  const base = p.acUnset ? null : present(p.priceMinor) ? p.priceMinor : null;
  if (rateId !== null) {
    if (channel === 'non_ac' && present(p.typeRatesNonAc?.[rateId])) return p.typeRatesNonAc[rateId]!;
    return present(p.typeRates?.[rateId]) ? p.typeRates[rateId]! : null;
  }
  if (channel === null) return base;
  if (channel === 'non_ac') return present(p.rates?.non_ac) ? p.rates.non_ac! : base;
  return present(p.rates?.[channel]) ? p.rates[channel]! : null;
}

export function itemPrice(
  item: MenuItem,
  variant: MenuVariant | null,
  channel: string | null,
  rateId: string | null,
  strict: boolean,
): number | null {
  const p = variant ?? item;
  return strict || p.acUnset ? strictPrice(p, channel, rateId) : lenientPrice(p, channel, rateId);
}

export const hasNoPrice = (...args: Parameters<typeof itemPrice>) => itemPrice(...args) === null;

export const needsChooser = (item: MenuItem, channel: string | null, rateId: string | null, strict: boolean) =>
  item.variants.length > 0 || item.modifierGroupIds.length > 0 || hasNoPrice(item, null, channel, rateId, strict);

export const activeVariants = (item: MenuItem) => item.variants.filter((v) => v.isActive !== false);

/** The price text of a tile, before the tile drops a trailing ".00". */
export function priceLabel(item: MenuItem, channel: string | null, rateId: string | null, strict: boolean): string {
  if (item.variants.length === 0) {
    const price = itemPrice(item, null, channel, rateId, strict);
    return price === null ? 'Ask price' : formatMoney(price);
  }
  const active = activeVariants(item);
  if (active.length === 0) return 'Not available';
  const prices = active.map((v) => itemPrice(item, v, channel, rateId, strict)).filter(present);
  return prices.length === 0 ? 'Ask price' : formatMoney(Math.min(...prices));
}

export const priceChannelFor = (floor: { isAc?: boolean | null } | null | undefined) =>
  floor?.isAc === false ? 'non_ac' : null;

/** The text of an item tile: "Sold out", or the price label without a trailing ".00". */
export function tilePriceText(item: MenuItem, channel: string | null, rateId: string | null, strict: boolean): string {
  if (!item.isAvailable) return 'Sold out';
  return priceLabel(item, channel, rateId, strict).replace(/\.00$/, '');
}

/** The `strict` flag of the price rules; a menu without `hideUnpriced` is lenient. */
export const strictPrices = (menu: Pick<Menu, 'hideUnpriced'>) => menu.hideUnpriced === true;

export const priceTypesOf = (menu: Pick<Menu, 'priceTypes'>): PriceType[] => menu.priceTypes ?? [];
