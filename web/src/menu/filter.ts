import type { Menu, MenuItem } from '../api/contract/menu';

export interface MenuFilters {
  /** Empty: any food type. */
  foodType: string;
  availableOnly: boolean;
}

export const NO_FILTERS: MenuFilters = { foodType: '', availableOnly: false };

export interface MenuView {
  items: MenuItem[];
  countByCategory: Record<string, number>;
  totalCount: number;
  colors: Record<string, string | null>;
}

/** The items to show for a category, a search text and the food filter; a search also finds inactive categories. */
export function menuView(menu: Menu, category: string, query: string, filters: MenuFilters): MenuView {
  const q = query.trim().toLowerCase();
  const active = new Set(menu.categories.filter((c) => c.isActive).map((c) => c.id));
  const passes = (item: MenuItem) =>
    (filters.foodType === '' || item.foodType === filters.foodType) && (!filters.availableOnly || item.isAvailable);
  const found = (item: MenuItem) =>
    item.name.toLowerCase().includes(q) ||
    (item.shortCode ?? '').toLowerCase() === q ||
    (item.barcode ?? '').toLowerCase() === q;

  const items = menu.items.filter((item) => {
    if (!passes(item)) return false;
    if (q !== '') return found(item);
    if (category !== '') return item.categoryId === category;
    return active.has(item.categoryId);
  });

  const countByCategory: Record<string, number> = {};
  let totalCount = 0;
  for (const item of menu.items) {
    if (!active.has(item.categoryId) || !passes(item)) continue;
    countByCategory[item.categoryId] = (countByCategory[item.categoryId] ?? 0) + 1;
    totalCount += 1;
  }
  const colors = Object.fromEntries(menu.categories.map((c) => [c.id, c.color]));
  return { items, countByCategory, totalCount, colors };
}

/** The item a scanner or a typed code names: an exact barcode first, then a short code in any letter case. */
export function scanMatch(menu: Menu, typed: string): MenuItem | null {
  const text = typed.trim();
  if (text === '') return null;
  const byBarcode = menu.items.find((i) => i.barcode && i.barcode === text);
  if (byBarcode) return byBarcode;
  const lower = text.toLowerCase();
  return menu.items.find((i) => i.shortCode && i.shortCode.toLowerCase() === lower) ?? null;
}
