import { describe, expect, it } from 'vitest';
import { item, menu } from '../../test/orderFixtures';
import { hasNoPrice, itemPrice, needsChooser, priceChannelFor, priceLabel, priceTypesOf, strictPrices, tilePriceText } from './prices';

const full = item({ priceMinor: 6000, rates: { non_ac: 7000 }, typeRates: { R: 8000 }, typeRatesNonAc: { R: 9000 } });
const variant = (id: string, priceMinor: number | null, isActive: boolean | undefined = true) => ({
  id,
  name: id,
  isActive,
  priceMinor,
  rates: {},
  typeRates: {},
  typeRatesNonAc: {},
  acUnset: false,
});

describe('itemPrice', () => {
  it.each([
    ['lenient, rate on non_ac', full, 'non_ac', 'R', false, 9000],
    ['lenient, no non-AC rate entry', item({ ...full, typeRatesNonAc: {} }), 'non_ac', 'R', false, 8000],
    ['lenient, no rate', full, 'non_ac', null, false, 7000],
    ['lenient, base', full, null, null, false, 6000],
    ['lenient, unknown rate falls through to the channel', full, 'non_ac', 'X', false, 7000],
    ['lenient, nothing present', item({ priceMinor: null }), 'takeaway', 'R', false, null],
    ['strict, rate without rate entries', item({ ...full, typeRates: {}, typeRatesNonAc: {} }), 'non_ac', 'R', true, null],
    ['strict, rate on non_ac', full, 'non_ac', 'R', true, 9000],
    ['strict, rate on another channel skips the non-AC table', full, 'takeaway', 'R', true, 8000],
    ['strict, non_ac without a rate', full, 'non_ac', null, true, 7000],
    ['strict, non_ac without its entry takes the base', item({ priceMinor: 5000 }), 'non_ac', null, true, 5000],
    ['strict, takeaway with only a base', item({ priceMinor: 5000 }), 'takeaway', null, true, null],
    ['strict, takeaway entry', item({ priceMinor: 5000, rates: { takeaway: 5500 } }), 'takeaway', null, true, 5500],
    ['strict, channel null', item({ priceMinor: 5000 }), null, null, true, 5000],
    ['acUnset, lenient menu', item({ priceMinor: 5000, acUnset: true }), null, null, false, null],
    ['acUnset, non_ac without its entry', item({ priceMinor: 5000, acUnset: true }), 'non_ac', null, false, null],
    ['acUnset, rate entry still counts', item({ priceMinor: 5000, acUnset: true, typeRates: { R: 4000 } }), null, 'R', false, 4000],
    ['a price of 0', item({ priceMinor: 0 }), null, null, false, 0],
    ['a rate of 0 wins over the base', item({ priceMinor: 5000, typeRates: { R: 0 } }), null, 'R', true, 0],
  ] as const)('%s', (_, it_, channel, rate, strict, price) => {
    expect(itemPrice(it_, null, channel, rate, strict)).toBe(price);
    expect(hasNoPrice(it_, null, channel, rate, strict)).toBe(price === null);
  });

  it('prices a variant by its own tables, not the item’s', () => {
    const sized = item({ priceMinor: 6000, variants: [variant('half', null), { ...variant('full', 12000), rates: { takeaway: 13000 } }] });
    expect(itemPrice(sized, sized.variants[0], null, null, false)).toBeNull();
    expect(itemPrice(sized, sized.variants[1], 'takeaway', null, true)).toBe(13000);
  });
});

describe('tile texts and the chooser', () => {
  const sized = (...variants: ReturnType<typeof variant>[]) => item({ variants });
  it.each([
    ['plain item', item({ priceMinor: 12000 }), '₹120.00', '₹120'],
    ['paise kept', item({ priceMinor: 9950 }), '₹99.50', '₹99.50'],
    ['a price of 0 is the formatted zero', item({ priceMinor: 0 }), '₹0.00', '₹0'],
    ['no price', item({ priceMinor: null }), 'Ask price', 'Ask price'],
    ['lowest active variant', sized(variant('a', 12000), variant('b', 9000), variant('c', 100, false)), '₹90.00', '₹90'],
    ['variant without isActive counts as active', sized(variant('a', 12000, undefined)), '₹120.00', '₹120'],
    ['all variants inactive', sized(variant('a', 12000, false)), 'Not available', 'Not available'],
    ['active variants without prices', sized(variant('a', null)), 'Ask price', 'Ask price'],
    ['lakh grouping', item({ priceMinor: 12345600 }), '₹1,23,456.00', '₹1,23,456'],
    ['sold out', item({ priceMinor: 12000, isAvailable: false }), '₹120.00', 'Sold out'],
  ])('%s', (_, it_, label, tile) => {
    expect(priceLabel(it_, null, null, false)).toBe(label);
    expect(tilePriceText(it_, null, null, false)).toBe(tile);
  });

  it.each([
    ['a priced plain item adds at once', item(), false],
    ['add-on groups', item({ modifierGroupIds: ['g'] }), true],
    ['variants, even all inactive', item({ variants: [variant('a', 100, false)] }), true],
    ['no price of its own', item({ priceMinor: null }), true],
  ])('%s', (_, it_, chooser) => {
    expect(needsChooser(it_, null, null, false)).toBe(chooser);
  });

  it('needs the chooser when only the strict lookup leaves the item unpriced', () => {
    expect(needsChooser(item({ priceMinor: 5000 }), 'takeaway', null, true)).toBe(true);
    expect(needsChooser(item({ priceMinor: 5000 }), 'takeaway', null, false)).toBe(false);
  });
});

describe('menu defaults and channels', () => {
  it('reads absent priceTypes and hideUnpriced as none and lenient', () => {
    const bare = menu();
    delete bare.priceTypes;
    delete bare.hideUnpriced;
    expect(priceTypesOf(bare)).toEqual([]);
    expect(strictPrices(bare)).toBe(false);
    expect(strictPrices(menu({ hideUnpriced: true }))).toBe(true);
  });

  it.each([
    [{ isAc: false }, 'non_ac'],
    [{ isAc: true }, null],
    [{ isAc: null }, null],
    [{}, null],
    [null, null],
    [undefined, null],
  ])('floor %j gives channel %s', (floor, channel) => {
    expect(priceChannelFor(floor)).toBe(channel);
  });
});
