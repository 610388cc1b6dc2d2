import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GuestsPicker } from '../orders/tableOps/GuestsPicker';
import { Dialog } from '../ui/Dialog';
import { CloseGuard } from './CloseGuard';
import { ServerStatus, StatusBar } from './StatusBar';

afterEach(() => {
  delete (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__;
});

function WithDialog({ picker = false }: { picker?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button">outside</button>
      {open && (
        <Dialog title="Support and server" onClose={() => setOpen(false)}>
          <button type="button">inside</button>
          {picker && <GuestsPicker value="2" onChange={() => undefined} />}
        </Dialog>
      )}
      <CloseGuard />
    </>
  );
}

describe('CloseGuard', () => {
  it('opens and closes with Escape and closes the window on yes', () => {
    const invoke = vi.fn(async () => undefined);
    (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = { invoke };
    render(<CloseGuard />);
    expect(fireEvent.keyDown(window, { key: 'Escape' })).toBe(false);
    const box = screen.getByRole('alertdialog', { name: 'Close Tavolen' });
    expect(box.getAttribute('aria-modal')).toBe('false');
    expect(document.activeElement?.textContent).toContain('Yes, close');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: /Cancel/ }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: /Yes, close/ }));
    expect(invoke).toHaveBeenCalledWith('window.close', undefined);
  });

  it('gives the focus back to where it was when it closes, and keeps Tab inside while open', () => {
    render(
      <>
        <input aria-label="PIN" />
        <CloseGuard />
      </>,
    );
    const pin = screen.getByLabelText('PIN');
    pin.focus();
    fireEvent.keyDown(pin, { key: 'Escape' });
    const yes = screen.getByRole('button', { name: /Yes, close/ });
    expect(document.activeElement).toBe(yes);
    fireEvent.keyDown(yes, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /Cancel/ }));
    pin.focus();
    expect(document.activeElement).not.toBe(pin);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(pin);
  });

  it('leaves Escape to an open dialog, and stays shut while one is open', () => {
    render(<WithDialog />);
    fireEvent.keyDown(screen.getByRole('button', { name: 'outside' }), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Support and server' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('button', { name: 'inside' }), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    fireEvent.keyDown(screen.getByRole('button', { name: 'outside' }), { key: 'Escape' });
    expect(screen.getByRole('alertdialog', { name: 'Close Tavolen' })).toBeTruthy();
  });

  // The chevron keeps the focus where it was: on the page, a button, or the field.
  it.each([
    ['the page', () => document.body],
    ['a button beside', () => screen.getByRole('button', { name: 'outside' })],
    ['the field', () => screen.getByRole('textbox', { name: 'Guests' })],
  ])('an open guests list takes the first Escape with the focus on %s; the next one asks', (_, focused) => {
    render(
      <>
        <button type="button">outside</button>
        <GuestsPicker value="2" onChange={() => undefined} />
        <CloseGuard />
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Choose the number of guests' }));
    expect(screen.getByRole('listbox', { name: 'Number of guests' })).toBeTruthy();
    const at = focused();
    at.focus();
    expect(fireEvent.keyDown(at, { key: 'Escape' })).toBe(false);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    fireEvent.keyDown(at, { key: 'Escape' });
    expect(screen.getByRole('alertdialog', { name: 'Close Tavolen' })).toBeTruthy();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('closes a list in a dialog first, then the dialog, and only then asks', () => {
    render(<WithDialog picker />);
    fireEvent.click(screen.getByRole('button', { name: 'Choose the number of guests' }));
    const inside = screen.getByRole('button', { name: 'inside' });
    fireEvent.keyDown(inside, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Support and server' })).toBeTruthy();
    fireEvent.keyDown(inside, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.getByRole('alertdialog', { name: 'Close Tavolen' })).toBeTruthy();
  });

  it('ignores an Escape whose default was already prevented', () => {
    render(<CloseGuard />);
    const event = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    event.preventDefault();
    window.dispatchEvent(event);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});

describe('status bar', () => {
  it.each([
    [{ state: 'checking' } as const, 'Checking server…', 'Contacting http://x', 'server-status server-status--checking'],
    [{ state: 'connected', serverVersion: '4.2.0' } as const, 'Server connected', 'http://x · server v4.2.0', 'server-status server-status--connected'],
    [{ state: 'disconnected', reason: 'Server unreachable' } as const, 'Server disconnected · retrying', 'http://x · Server unreachable', 'server-status server-status--disconnected'],
  ])('pill for %j', (health, label, tooltip, className) => {
    render(<ServerStatus health={health} address="http://x" />);
    const pill = screen.getByRole('status');
    expect(pill.textContent).toBe(label);
    expect(pill.title).toBe(tooltip);
    expect(pill.className).toBe(className);
  });

  it('shows the short date on an 800-pixel window and the long date on a wide one', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 14, 9, 5, 7) });
    try {
      vi.stubGlobal('innerWidth', 800);
      const { unmount } = render(<StatusBar health={{ state: 'checking' }} restaurantName="Saffron Table" />);
      const short = new Date(2026, 11, 14).toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
      expect(document.querySelector('.status-bar__time')!.textContent).toContain(short);
      expect(document.querySelector('.status-bar__end')!.textContent).toBe('Saffron Table · Tavolen v1.5.0');
      unmount();
      vi.stubGlobal('innerWidth', 1366);
      render(<StatusBar health={{ state: 'checking' }} />);
      const long = new Date(2026, 11, 14).toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
      expect(document.querySelector('.status-bar__time')!.textContent).toContain(long);
      expect(document.querySelector('.status-bar__end')!.textContent).toBe('Tavolen v1.5.0');
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });
});
