import { describe, expect, it } from 'vitest';
import type { Order } from '../api/contract/orders';
import { order } from '../../test/orderFixtures';
import { booking, floor, openOrder, table } from '../../test/tableFixtures';
import { gridContent, sectionKind, showTiles, SHOW_DINE_IN, SHOW_RUNNING, type AppOrdersData, type GridFilters } from './gridRules';

const floors = [
  floor('hall', [
    table('t1'),
    table('t2', { openOrder: openOrder({ id: 'o2', orderNumber: 1002 }) }),
    table('t3', { reservation: booking() }),
    table('t4', { isActive: false }),
  ]),
  floor('garden', [table('g1', { openOrder: openOrder({ id: 'o5', orderNumber: 1005, hasUnsentItems: true }) })], { isAc: false }),
  floor('pickup', [table('p1', { openOrder: openOrder({ id: 'op', orderNumber: 1010 }) }), table('p2')], { kind: 'takeaway' }),
  floor('shelf', [table('d1', { isActive: false })], { kind: 'delivery' }),
];
const orders: Order[] = [
  order({ id: 'o2', orderNumber: 1002, tableId: 't2' }),
  order({ id: 'op', orderNumber: 1010, orderType: 'takeaway', tableId: 'p1', customerName: 'Rahul' }),
  order({ id: 'ot', orderNumber: 1020, orderType: 'takeaway', tableId: null, customerName: 'Kavya', hasUnsentItems: true }),
  order({ id: 'os', orderNumber: 1011, orderType: 'delivery', tableId: null, platformName: 'Swiggy' }),
];
const app: AppOrdersData = {
  orders: [
    { id: 'a1', number: 77, orderType: 'pickup', customerName: 'Farah' },
    { id: 'a2', number: 78, orderType: 'delivery', customerName: 'Joseph' },
  ],
  refunds: [{ id: 'r1', orderType: 'pickup' }],
  reload: () => undefined,
};
const filters = (f: Partial<GridFilters> = {}): GridFilters => ({ orderType: 'dine_in', floor: '', search: '', state: 'all', ...f });
const view = (f: Partial<GridFilters> = {}, data: AppOrdersData | null = app) => {
  const c = gridContent(floors, orders, filters(f), data);
  return { kind: c.kind, tables: c.tables.map((t) => t.id), loose: c.loose.map((o) => o.id), app: c.appOrders.map((o) => o.id), refunds: c.refunds.map((r) => r.id), message: c.message };
};

describe('tables grid content', () => {
  it('shows boxes only when the order type has an active box', () => {
    expect(sectionKind(floors, 'takeaway')).toBe('takeaway');
    expect(sectionKind(floors, 'delivery')).toBe('dine_in');
    expect(view({ orderType: 'delivery' }).tables).toEqual(['t1', 't2', 't3', 'g1']);
  });

  it.each<[string, Partial<GridFilters>, Partial<ReturnType<typeof view>>]>([
    ['all dine-in tables with every order of another type', {}, { tables: ['t1', 't2', 't3', 'g1'], loose: ['op', 'ot', 'os'] }],
    ['running orders only', { floor: SHOW_RUNNING }, { tables: ['t2', 'g1'], loose: ['op', 'ot', 'os'] }],
    ['"Dine-in" leaves the other orders out', { floor: SHOW_DINE_IN }, { tables: ['t1', 't2', 't3', 'g1'], loose: [] }],
    ['one floor', { floor: 'garden' }, { tables: ['g1'], loose: [] }],
    ['a state', { state: 'pending' }, { tables: ['g1'], loose: ['ot'] }],
    ['a table name, any case', { search: ' T3 ' }, { tables: ['t3'], loose: [] }],
    ['an order number', { search: '#100' }, { tables: ['t2', 'g1'], loose: [] }],
    ['a customer or platform', { search: 'swig' }, { tables: [], loose: ['os'] }],
    ['the order type', { search: 'takeaway' }, { loose: ['op', 'ot'] }],
  ])('dine-in: %s', (_, f, expected) => {
    expect(view(f)).toMatchObject(expected);
  });

  it.each<[string, Partial<GridFilters>, Partial<ReturnType<typeof view>>]>([
    ['app orders and refunds first, then orders without a box, then boxes', {}, { kind: 'takeaway', app: ['a1'], refunds: ['r1'], loose: ['ot'], tables: ['p1', 'p2'] }],
    ['a state hides the app orders and refunds', { state: 'busy' }, { app: [], refunds: [], loose: [], tables: ['p1'] }],
    ['a search finds app orders by number and hides refunds', { search: 'app #77' }, { app: ['a1'], refunds: [], loose: [] }],
    ['… or by the customer', { search: 'farah' }, { app: ['a1'], refunds: [] }],
  ])('takeaway: %s', (_, f, expected) => {
    expect(view({ orderType: 'takeaway', ...f })).toMatchObject(expected);
  });

  it('leaves the app section out while its data is unknown', () => {
    expect(view({ orderType: 'takeaway' }, null)).toMatchObject({ app: [], refunds: [], loose: ['ot'] });
  });

  it('says nothing matches, also for a floor of another kind chosen in the filter menu', () => {
    expect(view({ search: 'zzz' }).message).toBe('Nothing matches. Clear the search or the filter to see every table.');
    expect(view({ floor: 'pickup' })).toMatchObject({ tables: [], loose: [], message: 'Nothing matches. Clear the search or the filter to see every table.' });
    expect(view({ orderType: 'takeaway', floor: 'hall' }, null).message).toBe('Nothing matches. Clear the search or the filter to see every box.');
    expect(gridContent([floors[2]], [], filters(), null).message).toBe('No tables yet. An administrator can add floors and tables in Admin Control → Tables.');
  });

  it('offers Show tiles for the section’s floors, Dine-in only on dine-in', () => {
    const dine = showTiles(floors.slice(0, 2), 'dine_in');
    expect(dine.map((t) => [t.id, t.label, t.color])).toEqual([
      ['', 'All', undefined],
      [SHOW_RUNNING, 'Running Orders', '#16a34a'],
      [SHOW_DINE_IN, 'Dine-in', '#1f6feb'],
      ['hall', 'hall', '#6366f1'],
      ['garden', 'garden', '#0ea5e9'],
    ]);
    const seven = Array.from({ length: 7 }, (_, i) => floor(`f${i}`, [], { kind: 'takeaway' }));
    const boxes = showTiles(seven, 'takeaway');
    expect(boxes.map((t) => t.id).includes(SHOW_DINE_IN)).toBe(false);
    expect(boxes[boxes.length - 1].color).toBe('#6366f1');
  });
});
