import type { Menu, MenuItem } from '../api/contract/menu';

/** What the stock panel lists: every item, the out-of-stock ones, or one kitchen section's. */
export type StockFilter = { kind: 'all' } | { kind: 'out' } | { kind: 'section'; id: string };

export const stockFilterFor = (section: string | null): StockFilter => (section === null ? { kind: 'all' } : { kind: 'section', id: section });

/** The items the stock panel knows: the active ones. */
export const stockItems = (menu: Pick<Menu, 'items'>): MenuItem[] => menu.items.filter((item) => item.isActive);

export const outOfStock = (menu: Pick<Menu, 'items'>): MenuItem[] => stockItems(menu).filter((item) => !item.isAvailable);

function matchesFilter(item: MenuItem, filter: StockFilter): boolean {
  switch (filter.kind) {
    case 'all':
      return true;
    case 'out':
      return !item.isAvailable;
    case 'section':
      return item.kitchenSectionId === filter.id;
  }
}

/** The rows for a filter and search text, by the menu's category order, then `sortOrder`, then name. */
export function stockRows(menu: Pick<Menu, 'items' | 'categories'>, filter: StockFilter, search: string): MenuItem[] {
  const position = new Map(menu.categories.map((category, index) => [category.id, index]));
  const categoryName = new Map(menu.categories.map((category) => [category.id, category.name.toLowerCase()]));
  const needle = search.trim().toLowerCase();
  const matchesSearch = (item: MenuItem) =>
    needle === '' ||
    item.name.toLowerCase().includes(needle) ||
    (item.shortCode ?? '').toLowerCase().includes(needle) ||
    (categoryName.get(item.categoryId) ?? '').includes(needle);
  return stockItems(menu)
    .filter((item) => matchesFilter(item, filter) && matchesSearch(item))
    .sort(
      (a, b) =>
        (position.get(a.categoryId) ?? 0) - (position.get(b.categoryId) ?? 0) ||
        (a.sortOrder ?? 0) - (b.sortOrder ?? 0) ||
        a.name.localeCompare(b.name),
    );
}
