import type { Body } from '../body.ts';
import { fail } from '../errors.ts';
import type { Ctx } from '../rules.ts';
import { itemPrice } from './pricing.ts';
import type { LineRecord, OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

export interface LineInput {
  menuItemId: string;
  quantity: number;
  variantId: string | null;
  modifierIds: string[];
  notes: string;
  openPriceMinor?: number;
  customPriceMinor?: number;
}

const MAX_PRICE = 100_000_000;

/** Reads one line request (an entry of `items`). */
export function readLine(b: Body): LineInput {
  return {
    menuItemId: b.text('menuItemId', { required: true }),
    quantity: b.int('quantity', { min: 1, max: 999 }),
    variantId: b.optText('variantId'),
    modifierIds: b.texts('modifierIds'),
    notes: b.text('notes', { max: 200 }).trim(),
    openPriceMinor: b.optInt('openPriceMinor', { min: 1, max: MAX_PRICE }),
    customPriceMinor: b.optInt('customPriceMinor', { min: 1, max: MAX_PRICE }),
  };
}

/**
 * Turns line requests into priced lines for `order`, or answers
 * VALIDATION_FAILED naming the entry ("items.0.variantId"). The main PC
 * prices by the menu: a typed rate is taken only for an item without a price
 * for this order, to repeat a rate already on the order, or as an own rate
 * from a user with orders.change_price.
 */
export function priceLines(ctx: Ctx<unknown>, order: OrderRecord, inputs: LineInput[], field = 'items'): LineRecord[] {
  const r: Restaurant = ctx.r;
  const b = ctx.body;
  const lines: LineRecord[] = [];
  inputs.forEach((input, index) => {
    const at = (name: string) => `${field}.${index}.${name}`;
    const item = r.menu.items.find((i) => i.id === input.menuItemId);
    if (!item || !item.isActive) {
      b.invalid(at('menuItemId'), 'This dish is not on the menu.');
      return;
    }
    if (!item.isAvailable) fail(409, 'ITEM_SOLD_OUT', `${item.name} is sold out.`);
    const activeVariants = item.variants.filter((v) => v.isActive !== false);
    const variant = input.variantId ? item.variants.find((v) => v.id === input.variantId && v.isActive !== false) : undefined;
    if (input.variantId && !variant) b.invalid(at('variantId'), 'Choose one of the sizes offered.');
    if (!input.variantId && activeVariants.length > 0) b.invalid(at('variantId'), 'Choose a size.');
    if (!input.variantId && item.variants.length > 0 && activeVariants.length === 0) b.invalid(at('variantId'), 'No size of this dish is offered.');

    const groups = r.menu.modifierGroups.filter((g) => item.modifierGroupIds.includes(g.id));
    const modifiers: LineRecord['modifiers'] = [];
    for (const id of new Set(input.modifierIds)) {
      const mod = groups.flatMap((g) => g.modifiers).find((m) => m.id === id);
      if (!mod) b.invalid(at('modifierIds'), 'An add-on does not belong to this dish.');
      else modifiers.push({ id: mod.id, name: mod.name, priceMinor: mod.priceMinor });
    }
    for (const g of groups) {
      const chosen = g.modifiers.filter((m) => modifiers.some((x) => x.id === m.id)).length;
      if (chosen < g.minSelect) b.invalid(at('modifierIds'), `Choose at least ${g.minSelect} of ${g.name}.`);
      if (chosen > g.maxSelect) b.invalid(at('modifierIds'), `Choose at most ${g.maxSelect} of ${g.name}.`);
    }

    const menuPrice = itemPrice(item, variant ?? null, order.priceChannel, order.priceTypeId, r.menu.hideUnpriced);
    let unit = menuPrice;
    let byHand = false;
    if (input.customPriceMinor !== undefined) {
      ctx.require('orders.change_price');
      unit = input.customPriceMinor;
      byHand = input.customPriceMinor !== menuPrice;
    } else if (input.openPriceMinor !== undefined && input.openPriceMinor !== menuPrice) {
      const repeats = order.lines.some((l) => l.menuItemId === item.id && l.variantId === (variant?.id ?? null) && l.unitPriceMinor === input.openPriceMinor);
      if (menuPrice !== null && !repeats) ctx.require('orders.change_price');
      unit = input.openPriceMinor;
      byHand = true;
    }
    if (unit === null) {
      b.invalid(at('openPriceMinor'), 'This dish has no price for this order: type the rate.');
      return;
    }
    lines.push({
      id: '',
      groupId: null,
      menuItemId: item.id,
      variantId: variant?.id ?? null,
      itemName: item.name,
      variantName: variant?.name ?? null,
      modifiers,
      notes: input.notes,
      quantity: input.quantity,
      unitPriceMinor: unit,
      modifiersPriceMinor: modifiers.reduce((a, m) => a + m.priceMinor, 0),
      status: 'new',
      held: false,
      priceByHand: byHand,
      foodType: item.foodType as LineRecord['foodType'],
      cancelReason: '',
      kitchenSectionId: item.kitchenSectionId,
      categoryId: item.categoryId,
      statusAt: r.clock.now(),
    });
  });
  b.done();
  for (const line of lines) line.id = r.nextId('line');
  return lines;
}
