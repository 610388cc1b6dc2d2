import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { CASHIER, item, menu, withSession } from '../../test/orderFixtures';
import { ItemOptionsDialog } from './ItemOptionsDialog';

const pizza = item({
  id: 'pizza',
  name: 'Farmhouse Pizza',
  priceMinor: null,
  variants: [
    { id: 'r', name: 'Regular', isActive: true, priceMinor: 29900, rates: {}, typeRates: {}, typeRatesNonAc: {}, acUnset: false },
    { id: 'l', name: 'Large', isActive: true, priceMinor: 49900, rates: {}, typeRates: {}, typeRatesNonAc: {}, acUnset: false },
  ],
  modifierGroupIds: ['crust'],
});
const withCrust = menu({
  items: [pizza],
  modifierGroups: [
    {
      id: 'crust',
      name: 'Crust',
      minSelect: 1,
      maxSelect: 1,
      modifiers: [
        { id: 'thin', name: 'Thin crust', priceMinor: 0 },
        { id: 'burst', name: 'Cheese burst', priceMinor: 6000 },
      ],
    },
  ],
});

function open(props: Partial<Parameters<typeof ItemOptionsDialog>[0]> = {}, permissions = CASHIER) {
  const onAdd = vi.fn();
  render(<ItemOptionsDialog item={pizza} menu={withCrust} busy={false} onClose={() => undefined} onAdd={onAdd} {...props} />, {
    wrapper: withSession(permissions),
  });
  return onAdd;
}
const addButton = () => screen.getByRole('button', { name: /^Add / });

describe('item options dialog', () => {
  it('waits for a required group, then adds the size, add-on and quantity', () => {
    const onAdd = open();
    expect(addButton().hasAttribute('disabled')).toBe(true);
    expect(screen.getByText('Still to choose: Crust')).toBeTruthy();
    fireEvent.click(screen.getByLabelText(/Large/));
    fireEvent.click(screen.getByLabelText(/Cheese burst/));
    expect(screen.queryByText(/Still to choose/)).toBeNull();
    expect(screen.getByText('With Cheese burst')).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox', { name: 'Quantity' }), { target: { value: '1500' } });
    expect(addButton().textContent).toBe('Add 999 · ₹5,58,441.00');
    fireEvent.click(addButton());
    expect(onAdd).toHaveBeenCalledWith({ menuItemId: 'pizza', variantId: 'l', modifierIds: ['burst'], quantity: 999, notes: '' });
  });

  it('an item without a price for the order takes a typed rate', () => {
    const dal = item({ id: 'dal', name: 'Dal Tadka', priceMinor: 20000 });
    const onAdd = open({ item: dal, menu: menu({ items: [dal], hideUnpriced: true }), channel: 'home_delivery' });
    expect(screen.getAllByText('Ask price').length).toBeGreaterThan(0);
    expect(addButton().hasAttribute('disabled')).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: 'Rate for one' }), { target: { value: '180' } });
    fireEvent.click(addButton());
    expect(onAdd.mock.calls[0][0]).toMatchObject({ menuItemId: 'dal', quantity: 1, openPriceMinor: 18000 });
  });

  it('an own rate applies only when it differs from the menu rate; an empty one blocks Add', () => {
    const dal = item({ id: 'dal', name: 'Dal Tadka', priceMinor: 20000 });
    const onAdd = open({ item: dal, menu: menu({ items: [dal] }) }, [...CASHIER, 'orders.change_price']);
    fireEvent.click(screen.getByRole('button', { name: 'Change the rate' }));
    const own = screen.getByRole('textbox', { name: 'Your rate for one' }) as HTMLInputElement;
    expect(own.value).toBe('200.00');
    fireEvent.change(own, { target: { value: '' } });
    expect(addButton().hasAttribute('disabled')).toBe(true);
    fireEvent.change(own, { target: { value: '200' } });
    expect(screen.queryByText('custom rate')).toBeNull();
    fireEvent.change(own, { target: { value: '150' } });
    expect(screen.getByText('custom rate')).toBeTruthy();
    fireEvent.click(addButton());
    expect(onAdd.mock.calls[0][0]).toMatchObject({ customPriceMinor: 15000 });
    expect(onAdd.mock.calls[0][0]).not.toHaveProperty('openPriceMinor');
  });

  it('without the right to change prices the rate is plain text', () => {
    open({ item: item(), menu: menu() });
    expect(screen.queryByRole('button', { name: 'Change the rate' })).toBeNull();
  });

  it('an item whose sizes are all inactive cannot be added', () => {
    const gone = item({
      id: 'gone',
      variants: [{ id: 'x', name: 'Half', isActive: false, priceMinor: 100, rates: {}, typeRates: {}, typeRatesNonAc: {}, acUnset: false }],
    });
    open({ item: gone, menu: menu({ items: [gone] }) });
    expect(addButton().hasAttribute('disabled')).toBe(true);
  });
});
