import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MainPcUnreachable } from './MainPcUnreachable';
import type { PairingView } from '../api/kesta';
import { envelope, fakeServer, PAIRED } from '../../test/fakeServer';

afterEach(() => vi.unstubAllGlobals());

describe('MainPcUnreachable', () => {
  it('names the station and the main PC addresses', () => {
    render(
      <MainPcUnreachable status={{ ...PAIRED, kind: 'kitchen', hosts: ['10.0.0.5', '10.0.0.6'] }} reason="Server responded with HTTP 502" onStatus={vi.fn()} onForget={vi.fn()} />,
    );
    expect(screen.getByText(/works with the main PC at/).textContent).toBe('This Kitchen PC (Till 1) works with the main PC at 10.0.0.5, 10.0.0.6.');
    expect(screen.getByText('Server responded with HTTP 502')).toBeTruthy();
  });

  it.each([
    ['found', { body: { ...PAIRED, found: true, hosts: ['10.0.0.7', '192.168.1.10'] } }, 'Found the main PC at 10.0.0.7. Connecting…'],
    ['found without addresses', { body: { ...PAIRED, found: true, hosts: [] } }, 'Found the main PC at a new address. Connecting…'],
    [
      'not found',
      { body: { ...PAIRED, found: false } },
      'The main PC was not found on this network. Check that it is on and on the same Wi-Fi or cable network.',
    ],
    ['a failure', envelope(503, 'KESTA_NOT_PAIRED', 'This PC is not paired with the main PC yet.'), 'This PC is not paired with the main PC yet.'],
  ])('find: %s', async (name, reply, text) => {
    fakeServer({ 'POST /kesta/find': () => reply });
    const onStatus = vi.fn();
    render(<MainPcUnreachable status={PAIRED} reason="Server unreachable" onStatus={onStatus} onForget={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Find the main PC' }));
    expect(screen.getByRole('button', { name: 'Looking…' })).toBeTruthy();
    expect((await screen.findByRole('status')).textContent).toBe(text);
    if (name === 'a failure') expect(onStatus).not.toHaveBeenCalled();
    else expect(onStatus.mock.calls[0][0]).not.toHaveProperty('found');
  });

  it('says when a found address could not be saved, from the find answer and from the status', async () => {
    const why = 'Operation not permitted (os error 1)';
    const unsaved = `The new main PC address could not be saved on this PC: ${why}.`;
    fakeServer({ 'POST /kesta/find': () => ({ body: { ...PAIRED, found: true, hosts: ['10.0.0.7'], saveError: why } }) });
    function Page() {
      const [status, setStatus] = useState<PairingView>(PAIRED);
      return <MainPcUnreachable status={status} reason="Server unreachable" onStatus={setStatus} onForget={vi.fn()} />;
    }
    const { unmount } = render(<Page />);
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Find the main PC' }));
    expect((await screen.findByRole('alert')).textContent).toBe(unsaved);
    expect(screen.getByRole('status').textContent).toBe('Found the main PC at 10.0.0.7. Connecting…');
    unmount();

    render(<MainPcUnreachable status={{ ...PAIRED, saveError: why }} reason="Server unreachable" onStatus={vi.fn()} onForget={vi.fn()} />);
    expect(screen.getByRole('alert').textContent).toBe(unsaved);
  });
});
