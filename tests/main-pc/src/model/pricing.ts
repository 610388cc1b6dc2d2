import type { MenuItem, MenuVariant, PriceChannel } from '../../../../web/src/api/contract/index.ts';

const present = (value: number | null | undefined): value is number => value !== undefined && value !== null;

/**
 * The price of an item (or one of its variants) for an order's channel and
 * rate, the way the screens read the menu: a lenient lookup that falls back
 * from the rate to the channel to the base price, or a strict one that does
 * not. Null: no price (the cashier types one).
 */
export function itemPrice(item: MenuItem, variant: MenuVariant | null, channel: PriceChannel | null, rateId: string | null, strict: boolean): number | null {
  const p = variant ?? item;
  if (!strict && !p.acUnset) {
    if (rateId && channel === 'non_ac' && present(p.typeRatesNonAc[rateId])) return p.typeRatesNonAc[rateId];
    if (rateId && present(p.typeRates[rateId])) return p.typeRates[rateId];
    if (channel && present(p.rates[channel])) return p.rates[channel]!;
    return present(p.priceMinor) ? p.priceMinor : null;
  }
  const base = p.acUnset ? null : p.priceMinor;
  if (rateId) {
    if (channel === 'non_ac' && present(p.typeRatesNonAc[rateId])) return p.typeRatesNonAc[rateId];
    return present(p.typeRates[rateId]) ? p.typeRates[rateId] : null;
  }
  if (channel === null) return present(base) ? base : null;
  if (channel === 'non_ac') return present(p.rates.non_ac) ? p.rates.non_ac! : present(base) ? base : null;
  return present(p.rates[channel]) ? p.rates[channel]! : null;
}
