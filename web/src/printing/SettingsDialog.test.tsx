import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeServer, type Routes } from '../../test/fakeServer';
import { SettingsDialog } from './SettingsDialog';

const view = (mode: string, printerName = '', printerKind = 'thermal', printingAvailable = true) => ({
  body: { billPrinter: { mode, printerName, printerKind }, printingAvailable },
});
const PRINTERS = [
  { name: 'Office', connection: 'network', isDefault: true, port: 'socket://10.0.0.9' },
  { name: 'Counter TM', connection: 'usb', isDefault: false, port: 'usb://x' },
];

function open(routes: Routes) {
  const server = fakeServer({
    'GET /kesta/settings': () => view('main'),
    'GET /kesta/printers': () => ({ body: { available: true, printers: PRINTERS } }),
    'GET /api/v1/bills/my-printer': () => ({ body: { source: 'settings', printerName: 'Office laser' } }),
    'PUT /kesta/settings': (body) => ({ body: { billPrinter: (body as { billPrinter: unknown }).billPrinter, printingAvailable: true } }),
    'POST /kesta/print': () => ({ body: { printed: true } }),
    ...routes,
  });
  const setTheme = vi.fn();
  render(<SettingsDialog theme="classic" setTheme={setTheme} onClose={() => {}} />);
  return { server, setTheme };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const radio = (name: string) => screen.getByRole('radio', { name: new RegExp(name) }) as HTMLInputElement;
const loaded = () => screen.findByRole('button', { name: 'Save bill printer' });
const puts = (server: ReturnType<typeof fakeServer>) => server.calls.filter((c) => c.method === 'PUT').map((c) => c.body);

afterEach(() => vi.unstubAllGlobals());

describe('SettingsDialog', () => {
  it('reads while opening, then shows the stored choice with a vanished printer replaced by the pick rule; saving stores that one', async () => {
    const { server } = open({ 'GET /kesta/settings': () => view('local', 'Unplugged', 'escpos') });
    expect(screen.getByText("Reading this PC's printers…")).toBeTruthy();
    await loaded();
    expect(radio('A printer on this PC').checked).toBe(true);
    expect((screen.getByLabelText('Printer on this PC') as HTMLSelectElement).value).toBe('Counter TM');
    expect((screen.getByLabelText('Printer type') as HTMLSelectElement).value).toBe('escpos');
    expect(screen.getByText('A USB printer attached to this PC.')).toBeTruthy();
    expect(screen.getByRole('option', { name: 'Office (network)' })).toBeTruthy();
    fireEvent.click(button('Save bill printer'));
    expect(await screen.findByText('Saved. Bills from this PC print on "Counter TM".')).toBeTruthy();
    expect(puts(server)).toEqual([{ billPrinter: { mode: 'local', printerName: 'Counter TM', printerKind: 'escpos' } }]);
  });

  it('switching to the main PC saves an empty printer name and keeps the type', async () => {
    const { server } = open({ 'GET /kesta/settings': () => view('local', 'Office', 'normal') });
    await loaded();
    fireEvent.click(radio("Main PC's printer"));
    expect(screen.queryByLabelText('Printer on this PC')).toBeNull();
    expect(screen.getByText('Office laser: the bill printer the owner chose on the main PC, used by all PCs.')).toBeTruthy();
    fireEvent.click(button('Save bill printer'));
    expect(await screen.findByText("Saved. Bills from this PC print on the main PC's printer.")).toBeTruthy();
    expect(puts(server)).toEqual([{ billPrinter: { mode: 'main', printerName: '', printerKind: 'normal' } }]);
  });

  it('with no printer attached warns and blocks saving until Refresh finds one', async () => {
    let printers: typeof PRINTERS = [];
    open({
      'GET /kesta/settings': () => view('local', 'Counter TM'),
      'GET /kesta/printers': () => ({ body: { available: true, printers } }),
    });
    await loaded();
    expect(screen.getByText('No printer is attached to this PC. Plug in the printer and switch it on, then press Refresh.')).toBeTruthy();
    expect(button('Save bill printer').disabled).toBe(true);
    expect(button('Test print').disabled).toBe(true);
    expect(button('Refresh').disabled).toBe(false);
    printers = PRINTERS;
    fireEvent.click(button('Refresh'));
    await waitFor(() => expect((screen.getByLabelText('Printer on this PC') as HTMLSelectElement).value).toBe('Counter TM'));
    expect(button('Save bill printer').disabled).toBe(false);
    expect(button('Test print').disabled).toBe(false);
  });

  it('Test print saves first and prints the test page on the saved choice', async () => {
    const { server } = open({ 'GET /kesta/settings': () => view('local', 'Office') });
    await loaded();
    fireEvent.change(screen.getByLabelText('Printer type'), { target: { value: 'escpos' } });
    fireEvent.click(button('Test print'));
    expect(await screen.findByText('A test page was sent to "Office".')).toBeTruthy();
    expect(server.paths().slice(-2)).toEqual(['PUT /kesta/settings', 'POST /kesta/print']);
    expect(server.calls.at(-1)!.body).toEqual({ test: true });
    expect(puts(server)).toEqual([{ billPrinter: { mode: 'local', printerName: 'Office', printerKind: 'escpos' } }]);
    expect(screen.queryByText(/^Saved\./)).toBeNull();
  });

  it('Test print on a printer the relay refuses shows the message and sends no test page', async () => {
    const message = 'That printer is not on this PC. Plug it in and choose it from the list.';
    const { server } = open({
      'GET /kesta/settings': () => view('local', 'Office'),
      'PUT /kesta/settings': () => envelope(422, 'PRINTER_NOT_FOUND', message),
    });
    await loaded();
    fireEvent.click(button('Test print'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(message));
    expect(server.paths()).not.toContain('POST /kesta/print');
    expect((screen.getByLabelText('Printer on this PC') as HTMLSelectElement).value).toBe('Office');
  });

  it('without the print helper a stored local choice stays selected but disabled, with no printer block, until the main PC is chosen', async () => {
    open({
      'GET /kesta/settings': () => view('local', 'Office', 'thermal', false),
      'GET /kesta/printers': () => ({ body: { available: false, printers: [] } }),
    });
    await loaded();
    const local = radio('A printer on this PC');
    expect(local.checked && local.disabled).toBe(true);
    expect(screen.getByText("Printing on this PC's own printer is not available in this copy of Vendaro.")).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Refresh' })).toBeNull();
    expect(button('Save bill printer').disabled).toBe(true);
    fireEvent.click(radio("Main PC's printer"));
    expect(button('Save bill printer').disabled).toBe(false);
  });

  it('failed readings: defaults with the local choice disabled, the reason said, and the main PC hint for no answer', async () => {
    open({
      'GET /kesta/settings': () => ({ status: 0 }),
      'GET /kesta/printers': () => ({ status: 0 }),
      'GET /api/v1/bills/my-printer': () => envelope(404, 'UNKNOWN_ENDPOINT', 'No such route'),
    });
    await loaded();
    expect(radio("Main PC's printer").checked).toBe(true);
    expect(radio('A printer on this PC').disabled).toBe(true);
    expect(screen.getByRole('alert').textContent).toBe("This PC's printer setting could not be read: Cannot reach the local server. Is ovo-server running?");
    expect(screen.getByText('The main PC did not say which printer it uses. It may need the latest Tavolen.')).toBeTruthy();
  });

  it('choosing a theme changes it at once', async () => {
    const { setTheme } = open({});
    fireEvent.click(radio('Tavolen Modern'));
    expect(setTheme).toHaveBeenCalledWith('blue');
    await loaded();
  });
});
