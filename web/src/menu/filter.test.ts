import { describe, expect, it } from 'vitest';
import { item, menu } from '../../test/orderFixtures';
import { menuView, NO_FILTERS, scanMatch } from './filter';

const m = menu({
  categories: [
    { id: 'starters', name: 'Starters', color: '#b45309', isActive: true, serviceChargeBp: 0 },
    { id: 'mains', name: 'Mains', color: null, isActive: true, serviceChargeBp: 0 },
    { id: 'old', name: 'Old menu', color: null, isActive: false, serviceChargeBp: 0 },
  ],
  items: [
    item({ id: 'p', name: 'Paneer Tikka', categoryId: 'starters', shortCode: 'PT', barcode: 'AB123' }),
    item({ id: 'c', name: 'Chicken Tikka', categoryId: 'starters', foodType: 'non_veg', isAvailable: false }),
    item({ id: 'd', name: 'Dal Makhani', categoryId: 'mains' }),
    item({ id: 'k', name: 'Kulfi', categoryId: 'old', shortCode: 'KF', barcode: '8901' }),
  ],
});
const ids = (view: ReturnType<typeof menuView>) => view.items.map((i) => i.id);

describe('menu filter', () => {
  it('shows active categories, or the chosen one', () => {
    expect(ids(menuView(m, '', '', NO_FILTERS))).toEqual(['p', 'c', 'd']);
    expect(ids(menuView(m, 'mains', '', NO_FILTERS))).toEqual(['d']);
  });

  it('a search finds names, short codes and barcodes also in inactive categories; counts stay', () => {
    const counts = { countByCategory: { starters: 2, mains: 1 }, totalCount: 3 };
    expect(menuView(m, 'mains', ' tikka ', NO_FILTERS)).toMatchObject(counts);
    expect(ids(menuView(m, 'mains', ' tikka ', NO_FILTERS))).toEqual(['p', 'c']);
    expect(ids(menuView(m, '', 'kf', NO_FILTERS))).toEqual(['k']);
    expect(ids(menuView(m, '', '8901', NO_FILTERS))).toEqual(['k']);
    expect(ids(menuView(m, '', 'ab12', NO_FILTERS))).toEqual([]);
  });

  it('the food filter narrows both the items and the counts', () => {
    const view = menuView(m, '', '', { foodType: 'veg', availableOnly: true });
    expect(ids(view)).toEqual(['p', 'd']);
    expect(view.countByCategory).toEqual({ starters: 1, mains: 1 });
    expect(ids(menuView(m, '', '', { foodType: '', availableOnly: true }))).toEqual(['p', 'd']);
    expect(menuView(m, '', '', NO_FILTERS).colors).toEqual({ starters: '#b45309', mains: null, old: null });
  });
});

describe('scan and typed codes', () => {
  it.each([
    ['AB123', 'p'],
    ['ab123', null],
    ['pt', 'p'],
    [' KF ', 'k'],
    ['', null],
    ['   ', null],
  ])('%j', (text, id) => expect(scanMatch(m, text)?.id ?? null).toBe(id));
});
