import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from '../api/contract/menu';
import { item, line, menu } from '../../test/orderFixtures';
import { menuView, NO_FILTERS } from './filter';
import { MenuBrowser } from './MenuBrowser';

const m = menu({
  items: [
    item({ id: 'p', name: 'Paneer Tikka', shortCode: 'PT', barcode: 'AB123', priceMinor: 12000 }),
    item({ id: 'c', name: 'Chicken Tikka', foodType: 'non_veg', isAvailable: false, barcode: '999' }),
  ],
});

function Host({ onTap, onScan, busy = false }: { onTap: (i: MenuItem) => void; onScan: (i: MenuItem) => void; busy?: boolean }) {
  const [category, setCategory] = useState('');
  const [query, setQuery] = useState('');
  const ws = { busy, category, setCategory, query, setQuery, ...menuView(m, category, query, NO_FILTERS) };
  return (
    <MenuBrowser
      ws={ws}
      menu={m}
      channel={null}
      rate={null}
      rateTypes={[]}
      onRate={() => undefined}
      rateLocked={false}
      canAdd
      browsing={false}
      lines={[line({ menuItemId: 'p', quantity: 2 }), line({ menuItemId: 'p', status: 'cancelled', quantity: 5 })]}
      onTap={onTap}
      onScan={onScan}
    />
  );
}

function setup(busy = false) {
  const onTap = vi.fn();
  const onScan = vi.fn();
  render(<Host onTap={onTap} onScan={onScan} busy={busy} />);
  return { onTap, onScan, search: screen.getByRole('searchbox', { name: 'Search menu' }) as HTMLInputElement };
}

describe('menu browser', () => {
  it('tiles show the price without paise, "Sold out", and the live count on the order', () => {
    setup();
    expect(screen.getByText('₹120')).toBeTruthy();
    expect(screen.getByText('Sold out')).toBeTruthy();
    expect(screen.getByLabelText('2 on the order')).toBeTruthy();
    expect((screen.getByTitle('Chicken Tikka') as HTMLButtonElement).disabled).toBe(true);
  });

  it('Enter scans an exact barcode or a short code in any letter case, and empties the field', () => {
    const { onScan, search } = setup();
    for (const text of ['', 'ab123', 'Tikka']) {
      fireEvent.change(search, { target: { value: text } });
      fireEvent.keyDown(search, { key: 'Enter' });
    }
    expect(onScan).not.toHaveBeenCalled();
    expect(search.value).toBe('Tikka');
    fireEvent.change(search, { target: { value: 'pt' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    fireEvent.change(search, { target: { value: '999' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(onScan.mock.calls.map(([i]) => i.id)).toEqual(['p', 'c']);
    expect(search.value).toBe('');
  });

  it('a tap empties the search', () => {
    const first = setup();
    fireEvent.change(first.search, { target: { value: 'paneer' } });
    fireEvent.click(screen.getByTitle('Paneer Tikka'));
    expect(first.onTap).toHaveBeenCalledTimes(1);
    expect(first.search.value).toBe('');
  });

  it('while busy nothing is tapped or scanned', () => {
    const { onTap, onScan, search } = setup(true);
    fireEvent.click(screen.getByTitle('Paneer Tikka'));
    fireEvent.change(search, { target: { value: 'AB123' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(onTap).not.toHaveBeenCalled();
    expect(onScan).not.toHaveBeenCalled();
  });
});
