import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Order } from '../api/contract/orders';
import { order, withSession } from '../../test/orderFixtures';
import { floor, openOrder, table } from '../../test/tableFixtures';
import { OrdersPage } from './OrdersPage';

const boxes = [
  floor('hall', [table('t1')]),
  floor('pickup', [table('p1', { openOrder: openOrder({ id: 'op' }) }), table('p2')], { kind: 'takeaway' }),
];
const orders: Order[] = [
  order({ id: 'o1', orderType: 'dine_in', tableId: 't1' }),
  order({ id: 'op', orderNumber: 1010, orderType: 'takeaway', tableId: 'p1' }),
  order({ id: 'od', orderNumber: 1012, orderType: 'delivery', tableId: null, notes: 'App #4521', customerName: 'Sneha' }),
];

function page(floors = boxes, list = orders, permissions = ['orders.create', 'bills.settle']) {
  const h = { onOpenOrder: vi.fn(), onOpenBox: vi.fn(), onNewOrder: vi.fn() };
  render(<OrdersPage orders={list} floors={floors} canCreate={permissions.includes('orders.create')} cashPanel={<p>cash panel</p>} {...h} />, {
    wrapper: withSession(permissions),
  });
  return h;
}
const names = () => within(screen.getByRole('group', { name: 'Boxes and orders' })).getAllByRole('button').map((b) => b.querySelector('.tcard__name')!.textContent);

describe('Orders page', () => {
  it('shows an order on a box through its box, and the rest as their own tiles', () => {
    const h = page();
    expect(names()).toEqual(['Delivery #1012', 'P1', 'P2']);
    expect(screen.getByText('App #4521 · Sneha', { exact: false })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /P1/ }));
    expect(h.onOpenBox).toHaveBeenCalledWith(expect.objectContaining({ id: 'p1' }), 'takeaway');
    fireEvent.click(screen.getByRole('button', { name: 'New Delivery order' }));
    expect(h.onNewOrder).toHaveBeenCalledWith('delivery');
    expect(screen.getByText('cash panel')).toBeTruthy();
  });

  it('filters by type; the Show choice comes only with boxes and keeps the running ones', () => {
    page();
    fireEvent.click(within(screen.getByRole('group', { name: 'Order type' })).getByRole('button', { name: 'PickUp' }));
    expect(screen.queryByText('cash panel')).toBeNull();
    expect(names()).toEqual(['P1', 'P2']);
    fireEvent.click(within(screen.getByRole('group', { name: 'Show' })).getByRole('button', { name: 'Running' }));
    expect(names()).toEqual(['P1']);
    fireEvent.click(within(screen.getByRole('group', { name: 'Order type' })).getByRole('button', { name: 'Delivery' }));
    // No delivery boxes: no Show choice, and the running filter has nothing to hide.
    expect(screen.queryByRole('group', { name: 'Show' })).toBeNull();
    expect(names()).toEqual(['Delivery #1012']);
  });

  it('says when nothing is open or running, and offers no new orders or cash to a waiter', () => {
    page([boxes[0]], [orders[0]], ['orders.modify']);
    expect(screen.getByText('No open PickUp or Delivery orders.')).toBeTruthy();
    expect(screen.getByText('When customers place new orders, they will appear here.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'New PickUp order' })).toBeNull();
    expect(screen.queryByText('cash panel')).toBeNull();
  });

  it('says "No running …" with Running on and only free boxes', () => {
    page([floor('pickup', [table('p2')], { kind: 'takeaway' })], []);
    fireEvent.click(within(screen.getByRole('group', { name: 'Show' })).getByRole('button', { name: 'Running' }));
    expect(screen.getByText('No running PickUp or Delivery orders.')).toBeTruthy();
  });
});
