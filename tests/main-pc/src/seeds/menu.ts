import type { FoodType, MenuCategory, MenuItem, MenuSection, MenuVariant, ModifierGroup, PriceChannel } from '../../../../web/src/api/contract/index.ts';

/** Builders that keep seed menus short: prices are given in rupees. */

export const rupees = (amount: number) => Math.round(amount * 100);

export function category(id: string, name: string, extra: Partial<MenuCategory> = {}): MenuCategory {
  return { id, name, color: null, isActive: true, serviceChargeBp: 0, ...extra };
}

export function section(id: string, name: string, extra: Partial<MenuSection> = {}): MenuSection {
  return { id, name, isActive: true, showOnDisplay: true, ...extra };
}

export interface ItemSpec {
  id: string;
  name: string;
  categoryId: string;
  foodType: FoodType;
  /** Rupees; null for an item without a base price. */
  price: number | null;
  section: string | null;
  shortCode?: string;
  barcode?: string;
  description?: string;
  image?: boolean;
  soldOut?: boolean;
  inactive?: boolean;
  /** Channel prices in rupees. */
  rates?: Partial<Record<PriceChannel, number>>;
  typeRates?: Record<string, number>;
  typeRatesNonAc?: Record<string, number>;
  acUnset?: boolean;
  variants?: VariantSpec[];
  groups?: string[];
}

export interface VariantSpec {
  id: string;
  name: string;
  price: number | null;
  rates?: Partial<Record<PriceChannel, number>>;
  typeRates?: Record<string, number>;
  inactive?: boolean;
}

const inRupees = <K extends string>(map: Partial<Record<K, number>> = {}) =>
  Object.fromEntries(Object.entries(map).map(([k, v]) => [k, rupees(v as number)])) as Partial<Record<K, number>>;

export function variant(given: VariantSpec): MenuVariant {
  return {
    id: given.id,
    name: given.name,
    ...(given.inactive ? { isActive: false } : {}),
    priceMinor: given.price === null ? null : rupees(given.price),
    rates: inRupees(given.rates),
    typeRates: inRupees(given.typeRates) as Record<string, number>,
    typeRatesNonAc: {},
    acUnset: false,
  };
}

export function item(given: ItemSpec, sortOrder: number): MenuItem {
  return {
    id: given.id,
    name: given.name,
    categoryId: given.categoryId,
    shortCode: given.shortCode ?? null,
    barcode: given.barcode ?? null,
    foodType: given.foodType,
    isActive: !given.inactive,
    isAvailable: !given.soldOut,
    imageId: given.image ? `img-${given.id.replace(/^it-/, '')}` : null,
    description: given.description ?? null,
    kitchenSectionId: given.section,
    sortOrder,
    priceMinor: given.price === null ? null : rupees(given.price),
    rates: inRupees(given.rates),
    typeRates: inRupees(given.typeRates) as Record<string, number>,
    typeRatesNonAc: inRupees(given.typeRatesNonAc) as Record<string, number>,
    acUnset: given.acUnset ?? false,
    variants: (given.variants ?? []).map(variant),
    modifierGroupIds: given.groups ?? [],
  };
}

export function group(id: string, name: string, min: number, max: number, options: [string, string, number][]): ModifierGroup {
  return { id, name, minSelect: min, maxSelect: max, modifiers: options.map(([mid, mname, price]) => ({ id: mid, name: mname, priceMinor: rupees(price) })) };
}

const five = (amount: number) => Math.round(amount / 5) * 5;

/** The usual channel prices: the non-AC hall a little cheaper, delivery and the platforms dearer. */
export function channelRates(base: number): Partial<Record<PriceChannel, number>> {
  return {
    non_ac: five(base * 0.9),
    takeaway: base,
    home_delivery: five(base * 1.05),
    swiggy: five(base * 1.15),
    zomato: five(base * 1.15),
  };
}
