import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { PriceType } from '../../api/contract/menu';
import type { Order } from '../../api/contract/orders';
import { NO_FILTERS } from '../../menu/filter';
import { CASHIER, item, menu, order, withSession } from '../../../test/orderFixtures';
import { MenuBar } from './MenuBar';

const CORPORATE: PriceType = { id: 'corp', name: 'Corporate', color: '#0ea5e9', isActive: true };
const theMenu = menu({
  items: [item({ id: 'naan', name: 'Butter Naan', barcode: '8901', shortCode: 'BN' }), item({ id: 'kulfi', name: 'Malai Kulfi', shortCode: 'MK', isAvailable: false })],
});

function Host({ rates = [], locked = false, busy = false, theOrder = order(), spies }: { rates?: PriceType[]; locked?: boolean; busy?: boolean; theOrder?: Order; spies: Spies }) {
  const [query, setQuery] = useState('');
  const [filters, setFilters] = useState(NO_FILTERS);
  const ws = {
    order: theOrder,
    menu: theMenu,
    busy,
    locked,
    query,
    setQuery,
    category: '',
    setCategory: () => undefined,
    filters,
    setFilters,
    countByCategory: { starters: 2 },
    totalCount: 2,
    rateTypes: rates,
    pickRate: spies.pickRate,
    setError: spies.setError,
    tap: spies.tap,
  };
  return <MenuBar ws={ws} onBack={() => undefined} />;
}

interface Spies {
  pickRate: ReturnType<typeof vi.fn<(id: string | null) => void>>;
  setError: ReturnType<typeof vi.fn<(text: string | null) => void>>;
  tap: ReturnType<typeof vi.fn<(i: ReturnType<typeof item>) => void>>;
}
const spies = (): Spies => ({ pickRate: vi.fn(), setError: vi.fn(), tap: vi.fn() });
const search = () => screen.getByRole('searchbox', { name: 'Search menu' }) as HTMLInputElement;
const scan = (text: string) => {
  fireEvent.change(search(), { target: { value: text } });
  fireEvent.keyDown(search(), { key: 'Enter' });
};

describe('Classic menu bar', () => {
  it('counts the filters on, clears both at once, and closes on Escape', () => {
    render(<Host spies={spies()} />, { wrapper: withSession(CASHIER) });
    fireEvent.click(screen.getByRole('button', { name: /^Filters/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Egg' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Hide what is sold out' }));
    expect(screen.getByText('2 on')).toBeTruthy();
    const clear = screen.getByRole('button', { name: 'Clear filters' }) as HTMLButtonElement;
    fireEvent.click(clear);
    expect(screen.queryByText(/ on$/)).toBeNull();
    expect(clear.disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('region', { name: 'Filters' })).toBeNull();
  });

  it('scans by barcode or short code; a sold-out item keeps the text and says so; a locked order ignores Enter', () => {
    const s = spies();
    const { unmount } = render(<Host spies={s} />, { wrapper: withSession(CASHIER) });
    scan('8901');
    expect(s.tap).toHaveBeenCalledWith(expect.objectContaining({ id: 'naan' }));
    expect(search().value).toBe('');
    scan('mk');
    expect(s.setError).toHaveBeenCalledWith('Malai Kulfi is sold out.');
    expect(search().value).toBe('mk');
    unmount();

    const locked = spies();
    render(<Host spies={locked} locked />, { wrapper: withSession(CASHIER) });
    scan('BN');
    expect(locked.tap).not.toHaveBeenCalled();
  });

  it('shows the rate strip instead of the filters; without the right only the current rate stays pressable', () => {
    const s = spies();
    const { unmount } = render(<Host spies={s} rates={[CORPORATE]} />, { wrapper: withSession([...CASHIER, 'orders.price_type']) });
    expect(screen.queryByRole('button', { name: /^Filters/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Corporate' }));
    expect(s.pickRate).toHaveBeenCalledWith('corp');
    unmount();

    render(<Host spies={spies()} rates={[CORPORATE]} theOrder={order({ priceTypeId: 'corp' })} />, { wrapper: withSession(CASHIER) });
    const standard = screen.getByRole('button', { name: 'Standard' }) as HTMLButtonElement;
    expect([standard.disabled, standard.title]).toEqual([true, 'The rate of this order cannot be changed now']);
    expect(screen.getByRole('button', { name: 'Corporate' }).getAttribute('aria-pressed')).toBe('true');
  });
});
