import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BAD_RELAY_ANSWER } from './pairing';
import { PairingWizard } from './PairingWizard';
import { envelope, fakeServer, FINGERPRINT, PAIRED } from '../../test/fakeServer';

afterEach(() => vi.unstubAllGlobals());

const PROBED = { host: '192.168.1.10', port: 7443, fingerprint: FINGERPRINT };

async function reachStepTwo() {
  const onPaired = vi.fn();
  render(<PairingWizard onPaired={onPaired} />);
  fireEvent.change(screen.getByLabelText('Main PC address *'), { target: { value: ' 192.168.1.10 ' } });
  fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
  await screen.findByRole('heading', { name: 'Check the security code' });
  return onPaired;
}

describe('PairingWizard', () => {
  it('probes the trimmed address on port 7443 when the port is emptied or 0', async () => {
    const server = fakeServer({ 'POST /kesta/probe': () => ({ body: PROBED }) });
    render(<PairingWizard onPaired={vi.fn()} />);
    const connect = screen.getByRole('button', { name: 'Connect' }) as HTMLButtonElement;
    expect(connect.disabled).toBe(true);
    expect(document.activeElement?.id).toBe('kesta-host');
    fireEvent.change(screen.getByLabelText('Main PC address *'), { target: { value: '  192.168.1.10 ' } });
    fireEvent.change(screen.getByLabelText('Port'), { target: { value: '0a' } });
    expect((screen.getByLabelText('Port') as HTMLInputElement).value).toBe('0');
    fireEvent.click(connect);
    await screen.findByRole('heading', { name: 'Check the security code' });
    expect(server.calls[0].body).toEqual({ host: '192.168.1.10', port: 7443 });
    expect(screen.getByRole('group', { name: 'Security code' }).textContent).toBe('3F1A 9C0B 7D2E 4F5A 6B7C 8D9E 0F1A 2B3C');
    expect(screen.getByText(/Found the main PC at 192.168.1.10\./)).toBeTruthy();
    expect(document.activeElement?.id).toBe('kesta-code');
  });

  it('shows a probe failure under the form and keeps what was typed', async () => {
    fakeServer({
      'POST /kesta/probe': () => envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC at 10.0.0.9:7443 (no answer).'),
    });
    render(<PairingWizard onPaired={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Main PC address *'), { target: { value: '10.0.0.9' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Cannot reach the main PC at 10.0.0.9:7443 (no answer).');
    expect((screen.getByLabelText('Main PC address *') as HTMLInputElement).value).toBe('10.0.0.9');
  });

  it('refuses a probe answer without a fingerprint', async () => {
    fakeServer({ 'POST /kesta/probe': () => ({ body: { host: 'x', port: 7443 } }) });
    render(<PairingWizard onPaired={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Main PC address *'), { target: { value: 'x' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    expect((await screen.findByRole('alert')).textContent).toBe(BAD_RELAY_ANSWER);
  });

  it('enables pairing only for 8 letters and digits and sends the code upper-cased with its hyphen', async () => {
    const server = fakeServer({
      'POST /kesta/probe': () => ({ body: PROBED }),
      'POST /kesta/pair': () => ({ body: PAIRED }),
    });
    const onPaired = await reachStepTwo();
    const pair = () => screen.getByRole('button', { name: 'Codes match — pair' }) as HTMLButtonElement;
    const code = screen.getByLabelText('Pairing code *') as HTMLInputElement;
    for (const [typed, enabled] of [
      ['abc-1234', false],
      ['abcd-12345', false],
      ['abcd1234', true],
      ['abcd-1234', true],
    ] as const) {
      fireEvent.change(code, { target: { value: typed } });
      expect(code.value).toBe(typed.toUpperCase());
      expect(pair().disabled).toBe(!enabled);
    }
    fireEvent.click(pair());
    await waitFor(() => expect(onPaired).toHaveBeenCalledWith(PAIRED));
    expect(server.calls[1].body).toEqual({ host: '192.168.1.10', port: 7443, code: 'ABCD-1234', fingerprint: FINGERPRINT });
  });

  it('shows the main PC refusing a code, and Back keeps address, port and code', async () => {
    fakeServer({
      'POST /kesta/probe': () => ({ body: PROBED }),
      'POST /kesta/pair': () => envelope(400, 'PAIRING_CODE_INVALID', 'This pairing code is wrong or has expired.'),
    });
    const onPaired = await reachStepTwo();
    fireEvent.change(screen.getByLabelText('Pairing code *'), { target: { value: 'WXYZ-9876' } });
    fireEvent.click(screen.getByRole('button', { name: 'Codes match — pair' }));
    expect((await screen.findByRole('alert')).textContent).toBe('This pairing code is wrong or has expired.');
    expect(onPaired).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Pairing code *') as HTMLInputElement).value).toBe('WXYZ-9876');

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect((screen.getByLabelText('Main PC address *') as HTMLInputElement).value).toBe(' 192.168.1.10 ');
    expect((screen.getByLabelText('Port') as HTMLInputElement).value).toBe('7443');
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    expect(((await screen.findByLabelText('Pairing code *')) as HTMLInputElement).value).toBe('WXYZ-9876');
  });

  it('treats a pairing answer that is not a paired view as a failure', async () => {
    fakeServer({ 'POST /kesta/probe': () => ({ body: PROBED }), 'POST /kesta/pair': () => ({ body: {} }) });
    const onPaired = await reachStepTwo();
    fireEvent.change(screen.getByLabelText('Pairing code *'), { target: { value: 'ABCD-1234' } });
    fireEvent.click(screen.getByRole('button', { name: 'Codes match — pair' }));
    expect((await screen.findByRole('alert')).textContent).toBe(BAD_RELAY_ANSWER);
    expect(onPaired).not.toHaveBeenCalled();
  });

  it('marks the steps', async () => {
    fakeServer({ 'POST /kesta/probe': () => ({ body: PROBED }) });
    render(<PairingWizard onPaired={vi.fn()} />);
    const steps = () => screen.getByRole('list', { name: 'Pairing steps' }).querySelectorAll('li');
    expect(steps()[0].getAttribute('aria-current')).toBe('step');
    fireEvent.change(screen.getByLabelText('Main PC address *'), { target: { value: 'pc' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('heading', { name: 'Check the security code' });
    expect(steps()[1].getAttribute('aria-current')).toBe('step');
    expect(steps()[0].querySelector('svg')).not.toBeNull();
    expect(screen.getByRole('complementary', { name: 'Tavolen Vendaro' })).toBeTruthy();
  });
});
