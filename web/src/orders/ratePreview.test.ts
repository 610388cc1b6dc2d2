import { describe, expect, it } from 'vitest';
import { ratePreview, ratePreviewText, rateName, rateTypes } from './ratePreview';
import { item, line, menu, order } from '../../test/orderFixtures';

const m = menu({
  items: [
    item({ id: 'dal', priceMinor: 20000, typeRates: { corp: 18000 } }),
    item({ id: 'naan', priceMinor: 5000, typeRates: { corp: 5000 } }),
    item({ id: 'pizza', priceMinor: null, acUnset: true, variants: [{ id: 'l', name: 'Large', priceMinor: 50000, rates: {}, typeRates: { corp: 45000 }, typeRatesNonAc: {}, acUnset: true }] }),
  ],
  priceTypes: [
    { id: 'corp', name: 'Corporate', color: '', isActive: true },
    { id: 'old', name: 'Old rate', color: '', isActive: false },
  ],
});

describe('rate preview', () => {
  it('counts lines and units whose rate changes, add-ons kept', () => {
    const o = order({
      items: [
        line({ menuItemId: 'dal', quantity: 2, unitPriceMinor: 20000, modifiersPriceMinor: 1000 }),
        line({ menuItemId: 'naan', quantity: 1, unitPriceMinor: 5000 }),
        line({ menuItemId: 'gone', quantity: 4, unitPriceMinor: 100 }),
        line({ menuItemId: 'dal', quantity: 9, status: 'cancelled' }),
      ],
    });
    const p = ratePreview(o, m, 'corp');
    expect(p).toEqual({ changed: 1, items: 2, beforeMinor: 2 * 21000 + 5000 + 400, afterMinor: 2 * 19000 + 5000 + 400 });
    expect(ratePreviewText(p)).toBe('1 item will be repriced (2 in all). Items sent to the kitchen are repriced too.');
    expect(ratePreviewText({ ...p, items: 1 })).toBe('1 item will be repriced. Items sent to the kitchen are repriced too.');
    expect(ratePreviewText({ ...p, changed: 0, items: 0 })).toMatch(/^0 items will/);
  });

  it('uses the lenient lookup whatever acUnset says, and a hand-typed rate is repriced too', () => {
    const o = order({ items: [line({ menuItemId: 'pizza', variantId: 'l', unitPriceMinor: 47000, priceByHand: true })] });
    expect(ratePreview(o, m, 'corp')).toMatchObject({ changed: 1, afterMinor: 45000 });
    expect(ratePreview(o, m, null)).toMatchObject({ changed: 1, afterMinor: 50000 });
  });

  it('a platform order ignores the target rate', () => {
    const o = order({ platformId: 'p', source: 'swiggy', items: [line({ menuItemId: 'dal', unitPriceMinor: 20000 })] });
    expect(ratePreview(o, m, 'corp').changed).toBe(0);
  });
});

describe('rates offered', () => {
  it('a direct order gets the active rates and its own; others none', () => {
    expect(rateTypes(order({ priceTypeId: 'old' }), m).map((t) => t.id)).toEqual(['corp', 'old']);
    expect(rateTypes(order(), m).map((t) => t.id)).toEqual(['corp']);
    expect(rateTypes(order({ platformId: 'p' }), m)).toEqual([]);
    expect(rateTypes(order({ source: 'zomato' }), m)).toEqual([]);
    const types = rateTypes(order(), m);
    expect([rateName(types, null), rateName(types, 'corp'), rateName(types, 'old')]).toEqual(['Standard', 'Corporate', 'this rate']);
  });
});
