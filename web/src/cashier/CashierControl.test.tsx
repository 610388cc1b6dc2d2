import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeSession, SessionContext, type StaffUser } from '../api/session';
import { fakeServer, type Routes } from '../../test/fakeServer';
import { CashierControl } from './CashierControl';
import { useCashierStore, type CashierStore } from './CashierStore';
import { escapeLeavesFullScreen } from './fullScreen';
import { storedTheme, THEME_KEY_PREFIX } from './themes';

const fullScreenCalls = vi.hoisted(() => [] as boolean[]);
vi.mock('../ui/window', async (original) => ({
  ...(await original<typeof import('../ui/window')>()),
  setFullScreen: async (on: boolean) => {
    fullScreenCalls.push(on);
  },
}));

// The layouts' bodies only report the store they were given.
const storesSeen: { layout: string; store: CashierStore }[] = [];
vi.mock('./ClassicLayout', () => ({
  ClassicLayout: () => {
    storesSeen.push({ layout: 'classic', store: useCashierStore() });
    return <p>classic body</p>;
  },
}));
vi.mock('./ModernLayout', () => ({
  ModernLayout: ({ openSettings }: { openSettings: () => void }) => {
    storesSeen.push({ layout: 'modern', store: useCashierStore() });
    return (
      <button type="button" onClick={openSettings}>
        modern settings
      </button>
    );
  },
}));

const HEALTH = { state: 'connected', serverVersion: '4.2.0' } as const;
const cashier = (id: string, permissions: string[] = ['orders.create']): StaffUser => ({
  id,
  username: id,
  fullName: `Cashier ${id}`,
  roleName: 'Cashier',
  permissions,
});

function renderFrame(user: StaffUser, routes: Routes = {}) {
  const server = fakeServer(routes);
  const signOut = vi.fn();
  const view = render(
    <SessionContext.Provider value={makeSession(user, signOut)}>
      <CashierControl health={HEALTH} restaurantName="Saffron Table" onExit={signOut} />
    </SessionContext.Provider>,
  );
  return { server, signOut, view };
}

const root = document.documentElement;
const chooseTheme = async (label: string) => {
  fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
  fireEvent.click(await screen.findByRole('radio', { name: label }));
};

beforeEach(() => {
  localStorage.clear();
  storesSeen.length = 0;
  fullScreenCalls.length = 0;
});
afterEach(() => vi.unstubAllGlobals());

describe('cashier themes', () => {
  it.each([
    ['blue', 'blue'],
    ['classic', 'classic'],
    ['BLUE', 'classic'],
    ['', 'classic'],
    [null, 'classic'],
  ])('stored %j gives %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem(`${THEME_KEY_PREFIX}u1`, stored);
    expect(storedTheme('u1')).toBe(theme);
  });

  it('a storage that cannot be read gives Classic', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(storedTheme('u1')).toBe('classic');
  });

  it('keeps each user’s own choice; a user who never chose gets Classic', async () => {
    const first = renderFrame(cashier('u1'));
    expect(await screen.findByText('classic body')).toBeTruthy();
    expect(root.getAttribute('data-cashier-control')).toBe('open');
    expect(root.hasAttribute('data-cashier-theme')).toBe(false);
    await chooseTheme('Tavolen Modern');
    expect(await screen.findByRole('button', { name: 'modern settings' })).toBeTruthy();
    expect(root.getAttribute('data-cashier-theme')).toBe('blue');
    expect(localStorage.getItem(`${THEME_KEY_PREFIX}u1`)).toBe('blue');
    first.view.unmount();
    expect(root.hasAttribute('data-cashier-control')).toBe(false);
    expect(root.hasAttribute('data-cashier-theme')).toBe(false);

    const second = renderFrame(cashier('u2'));
    expect(await screen.findByText('classic body')).toBeTruthy();
    second.view.unmount();
    renderFrame(cashier('u1'));
    expect(await screen.findByRole('button', { name: 'modern settings' })).toBeTruthy();
  });

  it('keeps one store across a change of theme, and a failed write still switches until sign-out', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    renderFrame(cashier('u1'));
    await screen.findByText('classic body');
    await chooseTheme('Tavolen Modern');
    fireEvent.click(await screen.findByRole('button', { name: 'modern settings' }));
    fireEvent.click(await screen.findByRole('radio', { name: 'Tavolen Classic' }));
    await screen.findByText('classic body');
    const stores = new Set(storesSeen.map((s) => s.store));
    expect(storesSeen.map((s) => s.layout)).toContain('modern');
    expect(stores.size).toBe(1);
  });
});

describe('Cashier Control frame', () => {
  it('shows the header for a cashier with reports, opens the POS Report, and signs out from both buttons', async () => {
    const { signOut } = renderFrame(cashier('u1', ['orders.create', 'reports.sales']));
    await screen.findByText('classic body');
    expect(screen.getByRole('heading', { name: 'Cashier Control' })).toBeTruthy();
    expect(document.querySelector('.office__operator')!.textContent).toBe('Cashier: Cashier u1');
    expect(screen.getByRole('contentinfo').textContent).toContain('Saffron Table');
    fireEvent.click(screen.getByRole('button', { name: 'POS Report' }));
    expect(screen.getByRole('dialog', { name: 'POS Report' }).className).toContain('dialog--wide');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Back to start' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(signOut).toHaveBeenCalledTimes(2);
  });

  it('offers no POS Report without a report permission', async () => {
    renderFrame(cashier('u1'));
    await screen.findByText('classic body');
    expect(screen.queryByRole('button', { name: 'POS Report' })).toBeNull();
  });

  it('full screen hides the bars; Escape leaves it, but not while a dialog is open; leaving the screen ends it', async () => {
    const { view } = renderFrame(cashier('u1'));
    await screen.findByText('classic body');
    fireEvent.click(screen.getByRole('button', { name: 'Full screen' }));
    expect(screen.queryByRole('banner')).toBeNull();
    expect(screen.queryByRole('contentinfo')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Back to normal view' }));
    expect(screen.getByRole('banner')).toBeTruthy();
    expect(fullScreenCalls).toEqual([true, false]);

    fireEvent.click(screen.getByRole('button', { name: 'Full screen' }));
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    document.body.append(dialog);
    expect(fireEvent.keyDown(window, { key: 'Escape' })).toBe(true);
    expect(screen.queryByRole('banner')).toBeNull();
    dialog.remove();
    expect(fireEvent.keyDown(window, { key: 'Escape' })).toBe(false);
    expect(screen.getByRole('banner')).toBeTruthy();
    expect(fullScreenCalls).toEqual([true, false, true, false]);

    fireEvent.click(screen.getByRole('button', { name: 'Full screen' }));
    view.unmount();
    expect(fullScreenCalls).toEqual([true, false, true, false, true, false]);
  });
});

describe('Escape in full screen', () => {
  const press = (init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, ...init });
    return event;
  };
  const within = (html: string, focus: string | null, check: (event: KeyboardEvent) => boolean, init?: KeyboardEventInit) => {
    document.body.innerHTML = html;
    if (focus) (document.querySelector(focus) as HTMLElement).focus();
    const event = press(init);
    const result = check(event);
    document.body.innerHTML = '';
    return result;
  };

  it.each([
    ['plain Escape', '<button>x</button>', 'button', {}, true],
    ['another key', '<button>x</button>', 'button', { key: 'Enter' }, false],
    ['a dialog is open', '<div role="dialog"><button>x</button></div>', null, {}, false],
    ['typing in a field', '<input>', 'input', {}, false],
    ['in a text area', '<textarea></textarea>', 'textarea', {}, false],
    ['in a select', '<select><option>a</option></select>', 'select', {}, false],
    ['in an editable element', '<div contenteditable="true" tabindex="0">x</div>', 'div', {}, false],
  ])('%s', (_, html, focus, init, leaves) => {
    expect(within(html, focus, escapeLeavesFullScreen, init)).toBe(leaves);
  });

  it('not when another element already handled it', () => {
    const event = press();
    event.preventDefault();
    expect(escapeLeavesFullScreen(event)).toBe(false);
  });
});

describe('restaurant switches in the header', () => {
  const shopStatus = (availability = { delivery: true, pickup: true }) => ({
    body: { settings: { enabled: true, profile: { orderTypes: ['delivery'] } }, availability },
  });
  const SWITCHER = ['orders.create', 'online_orders.switch_delivery', 'online_orders.switch_takeaway', 'kitchen.veg_switch'];

  it('a kind that is not offered shows disabled; a press switches the other and loads the status again', async () => {
    let delivery = true;
    const { server } = renderFrame(cashier('u1', SWITCHER), {
      'GET /api/v1/shop/status': () => shopStatus({ delivery, pickup: true }),
      'PUT /api/v1/shop/availability': (body) => {
        delivery = (body as { delivery: boolean }).delivery;
        return { status: 204 };
      },
    });
    const takeaway = (await screen.findByRole('switch', { name: 'Takeaway orders from the Food Delivery App' })) as HTMLButtonElement;
    expect(takeaway.disabled).toBe(true);
    expect(takeaway.title).toBe('Takeaway is not offered (Settings → Food Delivery App)');
    const deliverySwitch = screen.getByRole('switch', { name: 'Delivery orders from the Food Delivery App' });
    expect(deliverySwitch.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(deliverySwitch);
    await waitFor(() => expect(deliverySwitch.getAttribute('aria-checked')).toBe('false'));
    expect(server.calls.find((c) => c.method === 'PUT')!.body).toEqual({ delivery: false });
    expect(deliverySwitch.textContent).toBe('OFF');
  });

  it('shows a refused switch’s message until the next press', async () => {
    renderFrame(cashier('u1', SWITCHER), {
      'GET /api/v1/shop/status': () => shopStatus(),
      'PUT /api/v1/shop/availability': () => ({ status: 403, body: { error: { code: 'FORBIDDEN', message: 'Not allowed here.' } } }),
    });
    fireEvent.click(await screen.findByRole('switch', { name: /^Delivery/ }));
    expect((await screen.findByRole('alert')).textContent).toBe('Not allowed here.');
    expect(screen.getByRole('switch', { name: /^Delivery/ }).getAttribute('aria-checked')).toBe('true');
  });

  it('the veg switch stays hidden until the main PC reports a section, then switches with the answer', async () => {
    let mode: { on: boolean; sectionId: string | null; sectionName?: string } = { on: false, sectionId: null };
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const { server } = renderFrame(cashier('u1', SWITCHER), {
        'GET /api/v1/kitchen/veg-mode': () => ({ body: mode }),
        'PUT /api/v1/kitchen/veg-mode': (body) => ({ body: { ...mode, on: (body as { on: boolean }).on } }),
      });
      await act(() => vi.advanceTimersByTimeAsync(10));
      expect(server.paths()).toContain('GET /api/v1/kitchen/veg-mode');
      expect(screen.queryByRole('group', { name: 'Veg kitchen' })).toBeNull();
      mode = { on: false, sectionId: 'veg', sectionName: 'Pure Veg Kitchen' };
      await act(() => vi.advanceTimersByTimeAsync(15_000));
      const veg = await screen.findByRole('switch', { name: 'Send veg dishes to Pure Veg Kitchen' });
      expect(veg.title).toBe('Veg dishes go to their own kitchen. Click to send every veg dish to Pure Veg Kitchen.');
      fireEvent.click(veg);
      await waitFor(() => expect(veg.getAttribute('aria-checked')).toBe('true'));
      expect(server.calls.find((c) => c.method === 'PUT')!.body).toEqual({ on: true });
    } finally {
      vi.useRealTimers();
    }
  });

  it('fetches neither status for a user without the rights', async () => {
    const { server } = renderFrame(cashier('u1'));
    await screen.findByText('classic body');
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(server.paths()).toEqual([]);
  });
});
