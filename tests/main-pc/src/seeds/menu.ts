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

export function variant(spec: VariantSpec): MenuVariant {
  return {
    id: spec.id,
    name: spec.name,
    ...(spec.inactive ? { isActive: false } : {}),
    priceMinor: spec.price === null ? null : rupees(spec.price),
    rates: inRupees(spec.rates),
    typeRates: inRupees(spec.typeRates) as Record<string, number>,
    typeRatesNonAc: {},
    acUnset: false,
  };
}

export function item(spec: ItemSpec, sortOrder: number): MenuItem {
  return {
    id: spec.id,
    name: spec.name,
    categoryId: spec.categoryId,
    shortCode: spec.shortCode ?? null,
    barcode: spec.barcode ?? null,
    foodType: spec.foodType,
    isActive: !spec.inactive,
    isAvailable: !spec.soldOut,
    imageId: spec.image ? `img-${spec.id.replace(/^it-/, '')}` : null,
    description: spec.description ?? null,
    kitchenSectionId: spec.section,
    sortOrder,
    priceMinor: spec.price === null ? null : rupees(spec.price),
    rates: inRupees(spec.rates),
    typeRates: inRupees(spec.typeRates) as Record<string, number>,
    typeRatesNonAc: inRupees(spec.typeRatesNonAc) as Record<string, number>,
    acUnset: spec.acUnset ?? false,
    variants: (spec.variants ?? []).map(variant),
    modifierGroupIds: spec.groups ?? [],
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
