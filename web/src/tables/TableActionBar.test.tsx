import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { floor } from '../../test/tableFixtures';
import { TableActionBar } from './TableActionBar';
import type { FilterValue } from './TableFilterMenu';

const floors = [floor('hall', [], { name: 'Main Hall' }), floor('pickup', [], { name: 'PickUp counter', kind: 'takeaway' })];

function Bar({ onTablesPage }: { onTablesPage: () => void }) {
  const [nav, setNav] = useState<FilterValue>({ floor: '', state: 'all' });
  const noop = () => undefined;
  return (
    <TableActionBar
      floors={floors}
      nav={nav}
      onNav={(patch) => setNav((n) => ({ ...n, ...patch }))}
      allowed={{ changeTable: false, addCustomer: true, print: false }}
      onTablesPage={onTablesPage}
      onSearch={noop}
      onChangeTable={noop}
      onAddCustomer={noop}
      onPrint={noop}
      onBell={noop}
    />
  );
}

describe('table action bar', () => {
  it('filters by every floor of every kind and by state, counts the filters, clears them, and closes with Escape', () => {
    const toHome = vi.fn();
    render(<Bar onTablesPage={toHome} />);
    const bar = screen.getByRole('toolbar', { name: 'Table actions' });
    expect(within(bar).getByRole('button', { name: 'Change Table' }).title).toBe('Pick a table with an order first');
    expect(within(bar).getByRole('button', { name: 'Print bill' }).title).toBe('Make the bill first');

    fireEvent.change(within(bar).getByRole('combobox', { name: 'Order State' }), { target: { value: 'ready' } });
    expect(toHome).toHaveBeenCalledTimes(1);
    fireEvent.click(within(bar).getByRole('button', { name: /Filter tables/ }));
    const menu = screen.getByRole('dialog', { name: 'Filter tables' });
    expect(within(menu).getByRole('radio', { name: 'Food ready' })).toHaveProperty('checked', true);
    expect(within(within(menu).getByRole('group', { name: 'Show' })).getAllByRole('radio').map((r) => r.parentElement!.textContent)).toEqual([
      'All',
      'Running Orders',
      'Dine-in',
      'Main Hall',
      'PickUp counter',
    ]);
    fireEvent.click(within(menu).getByRole('radio', { name: 'PickUp counter' }));
    expect(within(bar).getByRole('button', { name: /Filter tables/ }).textContent).toBe('Filter tables2');
    fireEvent.click(within(menu).getByRole('button', { name: 'Clear filters' }));
    expect(within(menu).getByRole('radio', { name: 'All states' })).toHaveProperty('checked', true);
    expect(within(menu).getByRole('button', { name: 'Clear filters' })).toHaveProperty('disabled', true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Filter tables' })).toBeNull();
  });
});
