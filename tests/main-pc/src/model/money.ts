/**
 * Bill arithmetic in whole minor units (paise). Every rounding is to the
 * nearest unit with halves away from zero, done once per figure, so the
 * parts always add up to the total.
 */

export const roundHalfUp = (value: number) => Math.sign(value) * Math.round(Math.abs(value));

/** amount × bp / 10000, rounded. */
export const percentOf = (amount: number, bp: number) => roundHalfUp((amount * bp) / 10000);

/** Splits `total` over `weights` in proportion, largest remainders first, so the shares add up exactly. */
export function allocate(total: number, weights: number[]): number[] {
  const sum = weights.reduce((a, b) => a + b, 0);
  if (sum <= 0 || total === 0) return weights.map(() => 0);
  const raw = weights.map((w) => (total * w) / sum);
  const shares = raw.map(Math.floor);
  let left = total - shares.reduce((a, b) => a + b, 0);
  const order = raw.map((r, i) => ({ i, frac: r - Math.floor(r) })).sort((a, b) => b.frac - a.frac || a.i - b.i);
  for (const { i } of order) {
    if (left <= 0) break;
    shares[i] += 1;
    left -= 1;
  }
  return shares;
}

export interface MoneyLine {
  /** quantity × (unit price + add-ons). */
  amountMinor: number;
  /** GST rate of the line. */
  taxRateBp: number;
  /** Service charge rate of the line's category. */
  serviceChargeBp: number;
}

export type Discount = { kind: 'percent'; bp: number } | { kind: 'amount'; minor: number };

export interface MoneyOptions {
  discount: Discount | null;
  serviceCharge: boolean;
  /** Menu prices already include GST: the tax is taken out of them, not added. */
  pricesIncludeTax: boolean;
  /** Round the total to whole rupees. */
  roundToRupee: boolean;
}

export interface TaxShare {
  rateBp: number;
  cgstMinor: number;
  sgstMinor: number;
}

export interface Totals {
  subtotalMinor: number;
  discountMinor: number;
  serviceChargeMinor: number;
  taxLines: TaxShare[];
  taxMinor: number;
  roundOffMinor: number;
  totalMinor: number;
}

/**
 * subtotal − discount (spread over the lines in proportion) + service charge
 * (each line's category rate on its discounted amount) + GST (per rate on the
 * discounted amount plus its service charge, CGST and SGST half each), then
 * rounded to the rupee.
 */
export function billTotals(lines: MoneyLine[], options: MoneyOptions): Totals {
  const subtotalMinor = lines.reduce((a, l) => a + l.amountMinor, 0);
  let discountMinor = 0;
  if (options.discount?.kind === 'percent') discountMinor = percentOf(subtotalMinor, Math.min(options.discount.bp, 10000));
  if (options.discount?.kind === 'amount') discountMinor = Math.min(options.discount.minor, subtotalMinor);
  const shares = allocate(discountMinor, lines.map((l) => l.amountMinor));
  const net = lines.map((l, i) => l.amountMinor - shares[i]);
  const service = lines.map((l, i) => (options.serviceCharge ? percentOf(net[i], l.serviceChargeBp) : 0));
  const serviceChargeMinor = service.reduce((a, b) => a + b, 0);

  const taxable = new Map<number, number>();
  lines.forEach((l, i) => {
    if (l.taxRateBp > 0) taxable.set(l.taxRateBp, (taxable.get(l.taxRateBp) ?? 0) + net[i] + service[i]);
  });
  const taxLines: TaxShare[] = [...taxable.entries()]
    .sort(([a], [b]) => a - b)
    .map(([rateBp, base]) => {
      if (options.pricesIncludeTax) {
        // The tax inside a price that includes it: base − base / (1 + rate).
        const tax = base - roundHalfUp((base * 10000) / (10000 + rateBp));
        const cgstMinor = Math.floor(tax / 2);
        return { rateBp, cgstMinor, sgstMinor: tax - cgstMinor };
      }
      const half = percentOf(base, rateBp / 2);
      return { rateBp, cgstMinor: half, sgstMinor: half };
    });
  const taxMinor = taxLines.reduce((a, t) => a + t.cgstMinor + t.sgstMinor, 0);

  const before = subtotalMinor - discountMinor + serviceChargeMinor + (options.pricesIncludeTax ? 0 : taxMinor);
  const totalMinor = options.roundToRupee ? roundHalfUp(before / 100) * 100 : before;
  return { subtotalMinor, discountMinor, serviceChargeMinor, taxLines, taxMinor, roundOffMinor: totalMinor - before, totalMinor };
}
