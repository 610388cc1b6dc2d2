/** The menu as GET /api/v1/menu answers it. Types only. */

export type PriceChannel = 'non_ac' | 'takeaway' | 'home_delivery' | 'swiggy' | 'zomato' | 'uber_eats' | 'express';

export interface MenuCategory {
  id: string;
  name: string;
  icon?: string | null;
  color: string | null;
  isActive: boolean;
  serviceChargeBp: number;
}

export interface PriceFields {
  priceMinor: number | null;
  rates: Partial<Record<string, number | null>>;
  typeRates: Partial<Record<string, number | null>>;
  typeRatesNonAc: Partial<Record<string, number | null>>;
  acUnset: boolean;
}

export interface MenuVariant extends PriceFields {
  id: string;
  name: string;
  isActive?: boolean;
}

export interface MenuItem extends PriceFields {
  id: string;
  name: string;
  categoryId: string;
  shortCode: string | null;
  barcode: string | null;
  foodType: string;
  isAvailable: boolean;
  imageId: string | null;
  description: string | null;
  variants: MenuVariant[];
  modifierGroupIds: string[];
  /** False takes the item off the menu entirely (not merely sold out). */
  isActive: boolean;
  /** The kitchen section that makes it; null for the restaurant's default kitchen. */
  kitchenSectionId: string | null;
  /** Position among the items of its category. */
  sortOrder: number;
}

export interface Modifier {
  id: string;
  name: string;
  priceMinor: number;
}

export interface ModifierGroup {
  id: string;
  name: string;
  minSelect: number;
  maxSelect: number;
  modifiers: Modifier[];
}

export interface Customization {
  id: string;
  itemId: string;
  name: string;
  isActive: boolean;
}

export interface MenuSection {
  id: string;
  name: string;
  isActive: boolean;
  /** False keeps the section off the kitchen display; absent counts as shown. */
  showOnDisplay?: boolean;
}

/** Body of POST /api/v1/menu/items/{id}/availability; the answer is the whole `Menu`. */
export interface ItemAvailabilityRequest {
  isAvailable: boolean;
}

export interface PriceType {
  id: string;
  name: string;
  color: string;
  isActive: boolean;
}

export interface Menu {
  categories: MenuCategory[];
  /** The kitchen sections, in the menu's order. */
  sections: MenuSection[];
  items: MenuItem[];
  priceTypes?: PriceType[];
  hideUnpriced?: boolean;
  modifierGroups: ModifierGroup[];
  customizations: Customization[];
}
