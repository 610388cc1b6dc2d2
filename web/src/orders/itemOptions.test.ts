import { describe, expect, it } from 'vitest';
import {
  canAddOptions,
  chosenAddOns,
  groupHint,
  optionsLine,
  optionsPrice,
  searchAddOns,
  stillToChoose,
  toggleAddOn,
  type AddOnGroup,
  type PriceInputs,
} from './itemOptions';

const crust: AddOnGroup = {
  id: 'crust',
  name: 'Crust',
  minSelect: 1,
  maxSelect: 1,
  modifiers: [
    { id: 'thin', name: 'Thin', priceMinor: 0 },
    { id: 'cheese-burst', name: 'Cheese burst', priceMinor: 6000 },
  ],
};
const toppings: AddOnGroup = {
  id: 'top',
  name: 'Toppings',
  minSelect: 0,
  maxSelect: 2,
  modifiers: [
    { id: 'olive', name: 'Olives', priceMinor: 2000 },
    { id: 'jalapeno', name: 'Jalapeño', priceMinor: 2000 },
    { id: 'cheddar', name: 'Extra cheddar', priceMinor: 3000 },
  ],
};

describe('add-on choice', () => {
  it.each([
    ['a single-choice group swaps its choice', ['thin', 'olive'], crust, 'cheese-burst', ['olive', 'cheese-burst']],
    ['a chosen add-on is unchosen, also in a single-choice group', ['thin'], crust, 'thin', []],
    ['a full group ignores a third', ['olive', 'jalapeno'], toppings, 'cheddar', ['olive', 'jalapeno']],
    ['a full group still unchooses', ['olive', 'jalapeno'], toppings, 'olive', ['jalapeno']],
    ['room left: added', ['thin', 'olive'], toppings, 'cheddar', ['thin', 'olive', 'cheddar']],
  ])('%s', (_, chosen, group, tapped, result) => {
    expect(toggleAddOn(chosen, group, tapped)).toEqual(result);
  });

  it('a group is still to choose below its minimum; names come in group order', () => {
    expect(stillToChoose([crust, toppings], ['olive']).map((g) => g.name)).toEqual(['Crust']);
    expect(stillToChoose([crust, toppings], ['olive', 'thin'])).toEqual([]);
    expect(chosenAddOns([crust, toppings], ['cheddar', 'thin', 'olive']).map((m) => m.name)).toEqual([
      'Thin',
      'Olives',
      'Extra cheddar',
    ]);
    expect(groupHint(crust)).toBe('choose 1');
    expect(groupHint(toppings)).toBe('choose 0–2');
  });

  it('the side panel search keeps only matching add-ons and drops empty groups', () => {
    expect(searchAddOns([crust, toppings], ' CHE ').map((g) => [g.name, g.modifiers.map((m) => m.id)])).toEqual([
      ['Crust', ['cheese-burst']],
      ['Toppings', ['cheddar']],
    ]);
    expect(searchAddOns([crust], 'zzz')).toEqual([]);
  });
});

describe('options price', () => {
  const base: PriceInputs = { askPrice: false, menuRate: 24000, openText: '', editorOpen: false, ownText: '', addOns: [] };
  const add = (price: ReturnType<typeof optionsPrice>, more: Partial<Parameters<typeof canAddOptions>[0]> = {}) =>
    canAddOptions({ hasSizes: false, sizeChosen: false, stillToChoose: 0, price, askPrice: false, editorOpen: false, busy: false, ...more });

  it.each([
    ['menu rate with add-ons', base, { unitPrice: 29000, customPriceMinor: null, openPriceMinor: null }, { addOns: 5000 }],
    ['ask price, 180 typed', { ...base, askPrice: true, menuRate: 0, openText: '180' }, { unitPrice: 18000, openPriceMinor: 18000 }, {}],
    ['ask price, nothing typed', { ...base, askPrice: true, menuRate: 0 }, { unitPrice: 0, acceptable: false }, {}],
    ['own rate equal to the menu rate', { ...base, editorOpen: true, ownText: '240.00' }, { unitPrice: 24000, customPriceMinor: null, ownValid: true }, {}],
    ['own rate that differs', { ...base, editorOpen: true, ownText: '199' }, { unitPrice: 19900, customPriceMinor: 19900 }, {}],
    ['own rate left empty', { ...base, editorOpen: true }, { unitPrice: 24000, ownValid: false }, {}],
  ])('%s', (_, inputs, outcome, extra) => {
    const addOns = 'addOns' in extra ? [{ id: 'x', name: 'x', priceMinor: extra.addOns as number }] : [];
    expect(optionsPrice({ ...inputs, addOns })).toMatchObject(outcome);
  });

  it('Add waits for a size, the groups, an acceptable price and a valid own rate', () => {
    const fine = optionsPrice(base);
    expect(add(fine)).toBe(true);
    expect(add(fine, { hasSizes: true, sizeChosen: false })).toBe(false);
    expect(add(fine, { stillToChoose: 1 })).toBe(false);
    expect(add(fine, { busy: true })).toBe(false);
    expect(add(optionsPrice({ ...base, askPrice: true, menuRate: 0 }), { askPrice: true })).toBe(false);
    expect(add(optionsPrice({ ...base, editorOpen: true }), { editorOpen: true })).toBe(false);
    expect(add(optionsPrice({ ...base, editorOpen: true, ownText: '240' }), { editorOpen: true })).toBe(true);
  });

  it('the line request carries a typed rate only when one applies', () => {
    const open = optionsPrice({ ...base, askPrice: true, menuRate: 0, openText: '180' });
    expect(optionsLine('dal', null, [], 2, '', open)).toEqual({
      menuItemId: 'dal',
      variantId: null,
      modifierIds: [],
      quantity: 2,
      notes: '',
      openPriceMinor: 18000,
    });
    const same = optionsPrice({ ...base, editorOpen: true, ownText: '240' });
    expect(optionsLine('dal', 'half', ['m'], 1, 'x', same)).not.toHaveProperty('customPriceMinor');
  });
});
