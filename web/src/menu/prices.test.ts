import { describe, expect, it } from 'vitest';
import { item } from '../../test/orderFixtures';
import { itemPrice, needsChooser, priceChannelFor, priceLabel } from './prices';

const full = item({ priceMinor: 6000, rates: { non_ac: 7000 }, typeRates: { R: 8000 }, typeRatesNonAc: { R: 9000 } });
const variant = (id: string, priceMinor: number | null, isActive = true) => ({
  id,
  name: id,
  isActive,
  priceMinor,
  rates: {},
  typeRates: {},
  typeRatesNonAc: {},
  acUnset: false,
});

describe('prices', () => {
  it.each([
    ['lenient, rate on non_ac', full, 'non_ac', 'R', false, 9000],
    ['lenient, no non-AC rate entry', item({ ...full, typeRatesNonAc: {} }), 'non_ac', 'R', false, 8000],
    ['lenient, no rate', full, 'non_ac', null, false, 7000],
    ['lenient, base', full, null, null, false, 6000],
    ['strict, rate without rate entries', item({ ...full, typeRates: {}, typeRatesNonAc: {} }), 'non_ac', 'R', true, null],
    ['strict, takeaway with only a base', item({ priceMinor: 5000 }), 'takeaway', null, true, null],
    ['strict, channel null', item({ priceMinor: 5000 }), null, null, true, 5000],
    ['acUnset, lenient menu', item({ priceMinor: 5000, acUnset: true }), null, null, false, null],
    ['a price of 0', item({ priceMinor: 0 }), null, null, false, 0],
  ] as const)('%s', (_, it_, channel, rate, strict, price) => {
    expect(itemPrice(it_, null, channel, rate, strict)).toBe(price);
  });

  it('labels tiles and decides on the chooser', () => {
    expect(priceLabel(item({ priceMinor: 0 }), null, null, false)).toBe('₹0.00');
    expect(priceLabel(item({ priceMinor: null }), null, null, false)).toBe('Ask price');
    const sized = item({ variants: [variant('a', 12000), variant('b', 9000), variant('c', 100, false)] });
    expect(priceLabel(sized, null, null, false)).toBe('₹90.00');
    expect(priceLabel(item({ variants: [variant('a', 12000, false)] }), null, null, false)).toBe('Not available');
    expect(priceLabel(item({ variants: [variant('a', null)] }), null, null, false)).toBe('Ask price');
    expect(needsChooser(item(), null, null, false)).toBe(false);
    expect(needsChooser(item({ modifierGroupIds: ['g'] }), null, null, false)).toBe(true);
    expect(needsChooser(item({ priceMinor: 5000 }), 'takeaway', null, true)).toBe(true);
    expect([priceChannelFor({ isAc: false }), priceChannelFor({ isAc: null }), priceChannelFor(null)]).toEqual(['non_ac', null, null]);
  });
});
