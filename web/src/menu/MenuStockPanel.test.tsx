import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Menu } from '../api/contract/menu';
import { item, menu } from '../../test/orderFixtures';
import { fakeServer } from '../../test/fakeServer';
import { MenuStockPanel, type MenuStockPanelProps } from './MenuStockPanel';

afterEach(() => vi.unstubAllGlobals());

const sections = [
  { id: 'tandoor', name: 'Tandoor', isActive: true },
  { id: 'main', name: 'Main kitchen', isActive: true },
];
const base = menu({
  items: [
    item({ id: 'tikka/1', name: 'Paneer Tikka', kitchenSectionId: 'tandoor' }),
    item({ id: 'dal', name: 'Dal Makhani', kitchenSectionId: 'main', foodType: 'veg' }),
  ],
});
const withAvailability = (from: Menu, id: string, isAvailable: boolean): Menu => ({
  ...from,
  items: from.items.map((i) => (i.id === id ? { ...i, isAvailable } : i)),
});

function renderPanel(props: Partial<MenuStockPanelProps> = {}) {
  const onChanged = vi.fn();
  const onClose = vi.fn();
  render(<MenuStockPanel menu={base} sections={sections} initialSection={null} canChange onChanged={onChanged} onClose={onClose} {...props} />);
  return { onChanged, onClose };
}
const toggle = (name: RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const chip = (name: string | RegExp) => within(screen.getByRole('group', { name: 'Show' })).getByRole('button', { name });

describe('MenuStockPanel', () => {
  it('opens on the display’s section, takes the focus, filters, and closes with Escape', () => {
    const { onClose } = renderPanel({ initialSection: 'tandoor' });
    const panel = screen.getByRole('dialog', { name: 'Menu stock' });
    expect(document.activeElement).toBe(panel);
    expect(chip('Tandoor').getAttribute('aria-pressed')).toBe('true');
    expect(chip('All').getAttribute('aria-pressed')).toBe('false');
    expect(within(screen.getByRole('list', { name: 'Items' })).getAllByRole('listitem')).toHaveLength(1);
    expect(screen.getByText('Everything is in stock')).toBeTruthy();

    fireEvent.click(chip('Out of stock (0)'));
    expect(screen.getByText('Nothing is out of stock.')).toBeTruthy();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search stock' }), { target: { value: 'dal' } });
    expect(screen.getByText('No items match.')).toBeTruthy();

    fireEvent.keyDown(panel, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('shows the loading line while the menu is null', () => {
    renderPanel({ menu: null });
    expect(screen.getByText('Loading the menu…')).toBeTruthy();
  });

  it('without the right shows the stock but every button is disabled, with the note', () => {
    renderPanel({ canChange: false, menu: withAvailability(base, 'dal', false) });
    expect(screen.getByText('You can see the stock here but not change it.')).toBeTruthy();
    expect(screen.getByText('1 out of stock')).toBeTruthy();
    const dal = toggle(/Mark Dal Makhani back in stock/);
    expect(dal.disabled).toBe(true);
    expect(dal.getAttribute('aria-pressed')).toBe('true');
    expect(dal.title).toBe('');
    expect(toggle(/Mark Paneer Tikka out of stock/).disabled).toBe(true);
  });

  it('marks an item out of stock with its id encoded, hands on the menu, and ignores a second tap meanwhile', async () => {
    let release!: () => void;
    const server = fakeServer({
      'POST /api/v1/menu/items/tikka%2F1/availability': () =>
        new Promise((resolve) => (release = () => resolve({ body: withAvailability(base, 'tikka/1', false) }))),
    });
    const { onChanged } = renderPanel();
    const button = toggle(/Mark Paneer Tikka out of stock/);
    expect(button.title).toBe('Tap when it has run out');
    fireEvent.click(button);
    fireEvent.click(button);
    await act(async () => release());
    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    expect(server.calls.map((c) => [c.path, c.body])).toEqual([['/api/v1/menu/items/tikka%2F1/availability', { isAvailable: false }]]);
    expect(onChanged.mock.calls[0][0].items[0].isAvailable).toBe(false);
  });

  it('names the item of a failed change, and the next change clears the line', async () => {
    fakeServer({
      'POST /api/v1/menu/items/dal/availability': () => ({ status: 403, body: { error: { code: 'FORBIDDEN', message: 'You may not change the stock.' } } }),
      'POST /api/v1/menu/items/tikka%2F1/availability': () => ({ body: base }),
    });
    renderPanel();
    fireEvent.click(toggle(/Mark Dal Makhani out of stock/));
    expect((await screen.findByRole('alert')).textContent).toBe('Dal Makhani: You may not change the stock.');
    fireEvent.click(toggle(/Mark Paneer Tikka out of stock/));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('drops the answer of an earlier change that comes after a later change’s answer', async () => {
    const answers: Record<string, (m: Menu) => void> = {};
    fakeServer({
      'POST /api/v1/menu/items/tikka%2F1/availability': () => new Promise((resolve) => (answers.tikka = (body) => resolve({ body }))),
      'POST /api/v1/menu/items/dal/availability': () => new Promise((resolve) => (answers.dal = (body) => resolve({ body }))),
    });
    const { onChanged } = renderPanel();
    fireEvent.click(toggle(/Mark Paneer Tikka out of stock/));
    fireEvent.click(toggle(/Mark Dal Makhani out of stock/));
    await waitFor(() => expect(Object.keys(answers)).toHaveLength(2));
    const newest = withAvailability(withAvailability(base, 'tikka/1', false), 'dal', false);
    await act(async () => answers.dal(newest));
    await act(async () => answers.tikka(withAvailability(base, 'tikka/1', false)));
    await waitFor(() => expect(screen.queryByRole('button', { busy: true })).toBeNull());
    expect(onChanged.mock.calls.map((c) => c[0])).toEqual([newest]);
  });
});
