import { describe, expect, it } from 'vitest';
import { newCashierStore, writeClassicState, writeModernState, type CashierStore, type ModernState } from '../CashierStore';
import { startNavigation, toOrder, toOrderId, toOrderType, toTable } from './navigation';

function store(classic: Partial<Pick<CashierStore, 'tab' | 'openOrderId'>>, two: Partial<ModernState> = {}): CashierStore {
  const s = newCashierStore();
  s.two = { ...s.two, ...two };
  Object.assign(s, classic);
  return s;
}

describe('where the Modern layout starts', () => {
  it.each([
    ['an open order opens the menu on it', store({ openOrderId: 'o1', tab: 'takeaway' }, { view: 'orders' }), { view: 'menu', orderId: 'o1' }],
    ['a Classic bills tab', store({ tab: 'bills' }, { view: 'tables' }), { view: 'bills' }],
    ['a Classic takeaway tab', store({ tab: 'takeaway' }, { view: 'tables' }), { view: 'orders' }],
    ['the stored page otherwise', store({ tab: 'dine_in' }, { view: 'reports' }), { view: 'reports', orderId: null }],
    [
      'a menu order the Classic layout closed since: Home without it',
      store({ tab: 'dine_in', openOrderId: null }, { view: 'menu', orderId: 'o9', tableId: 't1', browse: true }),
      { view: 'tables', orderId: null, tableId: null, browse: false },
    ],
    ['browsing only on the menu page', store({ tab: 'dine_in' }, { view: 'menu', browse: true }), { view: 'menu', browse: true }],
    ['Home keeps its picked table', store({ tab: 'dine_in' }, { view: 'tables', tableId: 't4' }), { view: 'tables', tableId: 't4' }],
  ])('%s', (_name, s, expected) => {
    expect(startNavigation(s)).toMatchObject(expected);
  });

  it('resumes what it wrote, and an order the Classic layout opened meanwhile', () => {
    const s = newCashierStore();
    const picked = toOrder(toTable(s.two, { id: 't2', openOrder: { id: 'o2' } }), { id: 'o2', orderType: 'dine_in', tableId: 't2' });
    writeModernState(s, { ...picked, search: 'T2', state: 'busy' });
    expect(startNavigation(s)).toMatchObject({ view: 'menu', orderId: 'o2', tableId: 't2', search: 'T2', state: 'busy' });

    writeClassicState(s, { tab: 'takeaway', floorId: null, openOrderId: 'o7' });
    expect(startNavigation(s)).toMatchObject({ view: 'menu', orderId: 'o7' });
  });
});

describe('moves of the navigation', () => {
  const base = newCashierStore().two;

  it('picks a free table with no order and a dine-in order with its table; a takeaway order loses the table', () => {
    expect(toTable({ ...base, orderType: 'takeaway', orderId: 'x' }, { id: 't1', openOrder: null })).toMatchObject({ view: 'menu', tableId: 't1', orderId: null, orderType: 'dine_in' });
    expect(toOrder({ ...base, tableId: 't1' }, { id: 'o3', orderType: 'takeaway', tableId: 'box-1' })).toMatchObject({ tableId: null, orderId: 'o3', orderType: 'takeaway' });
  });

  it('opens an order known only by id without a table, taking its type from the list when it is there', () => {
    const from = { ...base, view: 'bills' as const, browse: true, tableId: 't1', orderType: 'dine_in' as const };
    expect(toOrderId(from, 'o7', [{ id: 'o7', orderType: 'delivery' }])).toMatchObject({ view: 'menu', browse: false, tableId: null, orderId: 'o7', orderType: 'delivery' });
    expect(toOrderId(from, 'o8', [])).toMatchObject({ tableId: null, orderId: 'o8', orderType: 'dine_in' });
  });

  it.each([
    ['dine_in', false, 'tables'],
    ['takeaway', true, 'tables'],
    ['delivery', false, 'menu'],
  ] as const)('the %s tab (boxes %s) goes to %s and clears the pick and the Show filter', (type, boxes, view) => {
    expect(toOrderType({ ...base, orderId: 'o1', tableId: 't1', floor: '__running' }, type, boxes)).toMatchObject({ view, orderType: type, orderId: null, tableId: null, floor: '' });
  });
});
