import { describe, expect, it } from 'vitest';
import { item, menu } from '../../test/orderFixtures';
import { outOfStock, stockRows, type StockFilter } from './stock';

const categories = [
  { id: 'mains', name: 'Mains', color: null, isActive: true, serviceChargeBp: 0 },
  { id: 'starters', name: 'Starters', color: null, isActive: true, serviceChargeBp: 0 },
];
const kitchen = menu({
  categories,
  items: [
    item({ id: 'tikka', name: 'Paneer Tikka', categoryId: 'starters', sortOrder: 2, kitchenSectionId: 'tandoor', shortCode: 'PT' }),
    item({ id: 'kebab', name: 'Hara Kebab', categoryId: 'starters', sortOrder: 1, kitchenSectionId: 'tandoor', isAvailable: false }),
    item({ id: 'aloo', name: 'Aloo Tikki', categoryId: 'starters', sortOrder: 1, kitchenSectionId: 'main' }),
    item({ id: 'dal', name: 'Dal Makhani', categoryId: 'mains', sortOrder: 5, kitchenSectionId: 'main' }),
    item({ id: 'stray', name: 'Chef Special', categoryId: 'gone', sortOrder: 9, kitchenSectionId: null }),
    item({ id: 'old', name: 'Old Dish', categoryId: 'mains', isActive: false, isAvailable: false }),
  ],
});
const all: StockFilter = { kind: 'all' };
const ids = (filter: StockFilter, search = '') => stockRows(kitchen, filter, search).map((i) => i.id);

describe('stock rows', () => {
  it('sort by the menu’s category order (unknown first), then sortOrder, then name; inactive items never show', () => {
    expect(ids(all)).toEqual(['dal', 'stray', 'aloo', 'kebab', 'tikka']);
  });

  it.each([
    ['out of stock, active only', { kind: 'out' } as StockFilter, '', ['kebab']],
    ['one section', { kind: 'section', id: 'tandoor' } as StockFilter, '', ['kebab', 'tikka']],
    ['a category name lists its items', all, '  STARTERS ', ['aloo', 'kebab', 'tikka']],
    ['a short code', all, 'pt', ['tikka']],
    ['a name within a section', { kind: 'section', id: 'main' } as StockFilter, 'tikki', ['aloo']],
    ['nothing matches', all, 'biryani', []],
  ])('%s', (_, filter, search, expected) => {
    expect(ids(filter, search)).toEqual(expected);
  });

  it('counts only active items as out of stock', () => {
    expect(outOfStock(kitchen).map((i) => i.id)).toEqual(['kebab']);
  });
});
