import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { line, order } from '../../test/orderFixtures';
import { booking, floor, openOrder, table } from '../../test/tableFixtures';
import { NowContext } from '../ui/clock';
import { TablesGrid, type GridNavigation } from './TablesGrid';
import type { AppOrdersData } from './gridRules';

const floors = [
  floor('hall', [
    table('t1'),
    table('t2', { openOrder: openOrder({ id: 'o2', orderNumber: 1002, createdAt: '2026-12-14T11:50:00Z', itemCount: 4 }) }),
    table('t3', { reservation: booking() }),
  ]),
  floor('pickup', [table('p1'), table('p2', { openOrder: openOrder({ id: 'op', orderNumber: 1010 }) })], { kind: 'takeaway', name: 'PickUp counter' }),
];
const orders = [
  order({ id: 'o2', orderNumber: 1002, tableId: 't2', items: [line({ status: 'preparing' })] }),
  order({ id: 'op', orderNumber: 1010, orderType: 'takeaway', tableId: 'p2', customerName: 'Rahul' }),
  order({ id: 'ot', orderNumber: 1020, orderType: 'takeaway', tableId: null, customerName: 'Kavya', createdAt: '2026-12-14T11:00:00Z' }),
];
const nav = (fields: Partial<GridNavigation> = {}): GridNavigation => ({ orderType: 'dine_in', floor: '', search: '', state: 'all', tableId: null, orderId: null, ...fields });

function grid(fields: Partial<GridNavigation> = {}, { canCreate = true, app = null as AppOrdersData | null } = {}) {
  const handlers = { onNav: vi.fn(), onPickTable: vi.fn(), onPickBox: vi.fn(), onPickOrder: vi.fn(), renderAppSection: vi.fn(() => <p>app section</p>) };
  render(
    <NowContext.Provider value={() => new Date('2026-12-14T12:02:10Z')}>
      <TablesGrid floors={floors} orders={orders} nav={nav(fields)} canCreate={canCreate} app={app} {...handlers} />
    </NowContext.Provider>,
  );
  return handlers;
}

describe('tables grid', () => {
  it('draws the tables with their order’s age from the clock, then the loose orders, and picks them', () => {
    const h = grid({ tableId: 't2' }, { canCreate: false });
    const cards = within(screen.getByRole('group', { name: 'Tables' })).getAllByRole('button');
    // On dine-in every order of another type shows, also one sitting on a box.
    expect(cards.map((c) => c.querySelector('.tcard__name')!.textContent)).toEqual(['T1', 'T2', 'T3', 'Takeaway #1010', 'Takeaway #1020']);
    expect(cards[1].querySelector('.tcard__meta')!.textContent).toBe('#1002 · 12 min');
    expect(cards[1].getAttribute('aria-pressed')).toBe('true');
    expect(within(cards[1]).getByRole('img').getAttribute('aria-label')).toBe('Kitchen: Preparing (step 2 of 4)');
    expect(cards[4].querySelector('.tcard__meta')!.textContent).toBe('Kavya · 1h 2m');
    // A free table is off for a user who may not create orders; a booked one still opens.
    expect([(cards[0] as HTMLButtonElement).disabled, (cards[2] as HTMLButtonElement).disabled]).toEqual([true, false]);
    fireEvent.click(cards[2]);
    expect(h.onPickTable).toHaveBeenCalledWith(expect.objectContaining({ id: 't3' }));
    fireEvent.click(cards[4]);
    expect(h.onPickOrder).toHaveBeenCalledWith(expect.objectContaining({ id: 'ot' }));
  });

  it('writes the search and the Show choice to the navigation as typed', () => {
    const h = grid();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search tables' }), { target: { value: ' T2' } });
    expect(h.onNav).toHaveBeenLastCalledWith({ search: ' T2' });
    fireEvent.click(within(screen.getByRole('group', { name: 'Show' })).getByRole('button', { name: 'Running Orders' }));
    expect(h.onNav).toHaveBeenLastCalledWith({ floor: '__running' });
  });

  it('shows boxes for a takeaway order type, with the app section first while the state filter is off', () => {
    const app: AppOrdersData = { orders: [{ id: 'a1', number: 5, orderType: 'pickup' }], refunds: [], reload: () => undefined };
    const h = grid({ orderType: 'takeaway' }, { app });
    expect(screen.getByPlaceholderText('Search boxes...')).toBeTruthy();
    const group = screen.getByRole('group', { name: 'PickUp boxes' });
    expect(group.firstElementChild!.textContent).toBe('app section');
    expect(h.renderAppSection).toHaveBeenCalledWith('takeaway', app.orders, [], app.reload);
    const names = within(group).getAllByRole('button').map((c) => c.querySelector('.tcard__name')!.textContent);
    expect(names).toEqual(['Takeaway #1020', 'P1', 'P2']);
    fireEvent.click(within(group).getAllByRole('button')[1]);
    expect(h.onPickBox).toHaveBeenCalledWith(expect.objectContaining({ id: 'p1' }), 'takeaway');
    expect(within(screen.getByRole('group', { name: 'Show' })).queryByRole('button', { name: 'Dine-in' })).toBeNull();
  });

  it('says so when nothing matches', () => {
    grid({ search: 'zz' });
    expect(screen.getByRole('status').textContent).toBe('Nothing matches. Clear the search or the filter to see every table.');
    expect(screen.queryByRole('group', { name: 'Tables' })).toBeNull();
  });
});
