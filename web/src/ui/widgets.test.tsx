import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from './Dialog';
import { Field } from './Field';
import { MenuImage } from './MenuImage';
import { RestaurantLogo, resetBranding } from './RestaurantLogo';
import { saveCsvReport } from './csv';

afterEach(() => {
  delete (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__;
  resetBranding();
});

describe('Dialog', () => {
  it('is a named modal whose Escape closes it and goes no further', () => {
    const onClose = vi.fn();
    const outer = vi.fn();
    document.addEventListener('keydown', outer);
    render(
      <Dialog title="Split bill" onClose={onClose} wide>
        <input aria-label="inside" />
      </Dialog>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Split bill' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.className).toBe('dialog dialog--wide');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Split bill');
    fireEvent.keyDown(screen.getByLabelText('inside'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(2);
    fireEvent.click(document.querySelector('.dialog-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(2);
    document.removeEventListener('keydown', outer);
  });
});

function Opener({ autoFocusField = false }: { autoFocusField?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      <button type="button">elsewhere</button>
      {open && (
        <Dialog title="Notes" onClose={() => setOpen(false)}>
          <input aria-label="Note" autoFocus={autoFocusField} />
          <button type="button">Save</button>
        </Dialog>
      )}
    </>
  );
}

describe('Dialog focus', () => {
  const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey });

  it('takes the focus, keeps Tab and stray focus inside, and gives it back on close', () => {
    render(<Opener />);
    const opener = screen.getByRole('button', { name: 'open' });
    opener.focus();
    fireEvent.click(opener);
    const panel = screen.getByRole('dialog', { name: 'Notes' });
    expect(document.activeElement).toBe(panel);
    const close = screen.getByRole('button', { name: 'Close' });
    const save = screen.getByRole('button', { name: 'Save' });
    tab(true);
    expect(document.activeElement).toBe(save);
    tab();
    expect(document.activeElement).toBe(close);
    tab(true);
    expect(document.activeElement).toBe(save);
    screen.getByRole('button', { name: 'elsewhere' }).focus();
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('wraps a Tab the key handler never saw: back from the start to the end, forward from the end to the start', () => {
    render(<Opener />);
    fireEvent.click(screen.getByRole('button', { name: 'open' }));
    const close = screen.getByRole('button', { name: 'Close' });
    const save = screen.getByRole('button', { name: 'Save' });
    const elsewhere = screen.getByRole('button', { name: 'elsewhere' });
    close.focus();
    elsewhere.focus();
    expect(document.activeElement).toBe(save);
    elsewhere.focus();
    expect(document.activeElement).toBe(close);
  });

  it('leaves the focus on a field that takes it by itself, and still returns it to the opener', () => {
    render(<Opener autoFocusField />);
    const opener = screen.getByRole('button', { name: 'open' });
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByLabelText('Note'));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(document.activeElement).toBe(opener);
  });
});

describe('Field', () => {
  it('shows the error in place of the hint', () => {
    const { rerender } = render(
      <Field id="f-name" label="Name" required hint="As on the bill">
        <input id="f-name" />
      </Field>,
    );
    expect(screen.getByLabelText('Name *')).toBeTruthy();
    expect(document.querySelector('.field__hint')?.textContent).toBe('As on the bill');
    rerender(
      <Field id="f-name" label="Name" hint="As on the bill" error="Required">
        <input id="f-name" />
      </Field>,
    );
    expect(screen.getByRole('alert').id).toBe('f-name-error');
    expect(document.querySelector('.field')?.className).toBe('field field--error');
    expect(document.querySelector('.field__hint')).toBeNull();
  });
});

describe('MenuImage', () => {
  it('encodes the image id into the path and falls back to the placeholder once it fails', () => {
    const { rerender } = render(<MenuImage imageId="../a b/?#" name="Masala dosa" />);
    const img = screen.getByRole('img', { name: 'Masala dosa' }) as HTMLImageElement;
    expect(img.getAttribute('src')).toBe('http://127.0.0.1:7421/api/v1/menu/images/..%2Fa%20b%2F%3F%23/thumb');
    expect(img.getAttribute('loading')).toBe('lazy');
    expect(img.getAttribute('draggable')).toBe('false');
    fireEvent.error(img);
    expect(screen.getByRole('img', { name: 'Masala dosa (no photo)' }).className).toBe('menu-image menu-image--placeholder');
    rerender(<MenuImage imageId="img-2" name="Masala dosa" />);
    expect(screen.getByRole('img', { name: 'Masala dosa' }).getAttribute('src')).toContain('/img-2/thumb');
  });

  it('shows the placeholder without an image id', () => {
    render(<MenuImage name="Tea" className="tile-img" />);
    expect(screen.getByRole('img', { name: 'Tea (no photo)' }).className).toBe('tile-img menu-image--placeholder');
  });
});

describe('RestaurantLogo', () => {
  it('loads branding once, encodes the time into the address and falls back on failure', async () => {
    const fetch = vi.fn(async () => new Response('{"logoUpdatedAt":"2026-01-02T03:04:05+05:30","dashboardUpdatedAt":null}'));
    vi.stubGlobal('fetch', fetch);
    render(
      <>
        <RestaurantLogo size={200} />
        <RestaurantLogo size={40} shape="rounded" />
      </>,
    );
    await waitFor(() => expect(document.querySelectorAll('.rlogo img')).toHaveLength(2));
    expect(fetch).toHaveBeenCalledTimes(1);
    const [big, small] = Array.from(document.querySelectorAll<HTMLImageElement>('.rlogo img'));
    expect(big.getAttribute('src')).toBe(
      'http://127.0.0.1:7421/api/v1/branding/logo/main?v=2026-01-02T03%3A04%3A05%2B05%3A30',
    );
    expect(small.getAttribute('src')).toContain('/branding/logo/thumb?v=');
    expect(small.parentElement!.className).toBe('rlogo rlogo--rounded rlogo--custom');
    fireEvent.error(small);
    expect(screen.getAllByRole('img', { name: 'Restaurant logo' })[1].className).toBe('rlogo rlogo--default');
  });

  it('shows the built-in mark when branding fails', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 500 })));
    render(<RestaurantLogo />);
    await waitFor(() => expect(screen.getByRole('img', { name: 'Restaurant logo' }).className).toBe('rlogo rlogo--default'));
    expect((screen.getByRole('img', { name: 'Restaurant logo' }) as HTMLElement).style.getPropertyValue('--logo-size')).toBe('48px');
  });
});

describe('saveCsvReport inside the shell', () => {
  it.each<[string, unknown, string | null, number]>([
    ['saves with a byte-order mark where the user chose', '/home/till/sales.csv', '/home/till/sales.csv', 1],
    ['does nothing when cancelled', null, null, 0],
  ])('%s', async (_name, chosen, result, saves) => {
    const invoke = vi.fn(async (command: string) => (command === 'dialog.save' ? chosen : null));
    (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = { invoke };
    await expect(saveCsvReport('sales.csv', 'a,b\r\n')).resolves.toBe(result);
    expect(invoke.mock.calls[0]).toEqual([
      'dialog.save',
      { options: { defaultPath: 'sales.csv', title: 'Save report', filters: [{ name: 'CSV (Excel)', extensions: ['csv'] }] } },
    ]);
    expect(invoke.mock.calls.filter((c) => c[0] === 'save_csv_file')).toEqual(
      saves ? [['save_csv_file', { path: '/home/till/sales.csv', contents: '\uFEFFa,b\r\n' }]] : [],
    );
  });

  it('passes the command failure on', async () => {
    const invoke = vi.fn(async (command: string) => {
      if (command === 'dialog.save') return '/x/report.txt';
      throw 'Reports can only be saved as .csv files.';
    });
    (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = { invoke };
    await expect(saveCsvReport('r.csv', '')).rejects.toBe('Reports can only be saved as .csv files.');
  });

  it.each([
    ['to the button of the pop-up it was opened from', true, 'menu'],
    ['to the screen’s main place without one', false, 'main'],
  ])('gives the focus back, with its opener gone, %s', (_name, withMenuButton, back) => {
    // A pop-up's item opens a dialog and the pop-up closes under it.
    function PopUp() {
      const [menu, setMenu] = useState(false);
      const [dialog, setDialog] = useState(false);
      return (
        <main>
          <button type="button" aria-controls={withMenuButton ? 'pop' : undefined} onClick={() => setMenu(true)}>
            menu
          </button>
          {menu && (
            <div id="pop">
              <button
                type="button"
                onClick={() => {
                  setDialog(true);
                  setMenu(false);
                }}
              >
                Cash in
              </button>
            </div>
          )}
          {dialog && (
            <Dialog title="Cash in" onClose={() => setDialog(false)}>
              <input aria-label="Amount" />
            </Dialog>
          )}
        </main>
      );
    }
    render(<PopUp />);
    fireEvent.click(screen.getByRole('button', { name: 'menu' }));
    const item = screen.getByRole('button', { name: 'Cash in' });
    item.focus();
    fireEvent.click(item);
    expect(screen.queryByRole('button', { name: 'Cash in' })).toBeNull();
    fireEvent.keyDown(screen.getByLabelText('Amount'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    const expected = back === 'menu' ? screen.getByRole('button', { name: 'menu' }) : screen.getByRole('main');
    expect(document.activeElement).toBe(expected);
  });
});
