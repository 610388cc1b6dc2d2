import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGet, sessionToken, setSessionToken, setUnauthenticatedHandler } from '../api/client';
import { AppRoot } from './AppRoot';
import { PairedRoot } from './PairedRoot';
import { envelope, fakeServer, HEALTHY, PAIRED, signInAnswerFor, STAFF, type Routes } from '../../test/fakeServer';

beforeEach(() => {
  setSessionToken(null);
  setUnauthenticatedHandler(null);
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const mainPc = (extra: Routes = {}): Routes => ({
  'GET /health': () => HEALTHY,
  'GET /api/v1/auth/pin-staff': () => ({ body: STAFF }),
  'POST /api/v1/auth/pin-login': (body) => {
    const { staffId, pin } = body as { staffId: string; pin: string };
    const index = STAFF.findIndex((s) => s.id === staffId);
    return pin === '1234' ? { body: signInAnswerFor(index) } : envelope(401, 'INVALID_CREDENTIALS', 'Wrong PIN. Try again.');
  },
  'POST /api/v1/auth/logout': () => ({ status: 204 }),
  ...extra,
});

async function signIn(userId: string) {
  await screen.findByRole('option', { name: /^anita/ });
  fireEvent.change(screen.getByLabelText('User ID'), { target: { value: userId } });
  fireEvent.change(screen.getByLabelText('PIN'), { target: { value: '1234' } });
}

describe('AppRoot', () => {
  it('shows the relay failure until a poll 10 s later finds the relay, then the wizard', async () => {
    vi.useFakeTimers();
    let relayUp = false;
    fakeServer({ 'GET /kesta/status': () => (relayUp ? { body: { paired: false } } : { status: 0 }) });
    render(<AppRoot />);
    expect(screen.getByRole('status').textContent).toContain('Connecting to the local server…');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('heading').textContent).toBe('The local server is not running');
    expect(screen.getByText(/Vendaro could not start its connection: Cannot reach the local server\. Is ovo-server running\?/)).toBeTruthy();
    relayUp = true;
    await act(() => vi.advanceTimersByTimeAsync(9_000));
    expect(screen.getByRole('heading').textContent).toBe('The local server is not running');
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(screen.getByRole('heading', { name: 'Connect to the main PC' })).toBeTruthy();
    // A failure after an answer keeps the last known screen.
    relayUp = false;
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(screen.getByRole('heading', { name: 'Connect to the main PC' })).toBeTruthy();
  });

  it('ends the session and drops its token when a poll says the pairing is gone', async () => {
    let paired = true;
    fakeServer(mainPc({ 'GET /kesta/status': () => ({ body: paired ? PAIRED : { paired: false } }) }));
    vi.useFakeTimers({ shouldAdvanceTime: true });
    render(<AppRoot />);
    await signIn('u-owner');
    await screen.findByRole('heading', { name: 'Cashier Control' });
    expect(sessionToken()).toBe('session-anita');
    paired = false;
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(await screen.findByRole('heading', { name: 'Connect to the main PC' })).toBeTruthy();
    expect(sessionToken()).toBeNull();
  });

  it('forgets the pairing from the unreachable page after a yes', async () => {
    const server = fakeServer({
      'GET /kesta/status': () => ({ body: PAIRED }),
      'GET /health': () => ({ status: 502, body: '' }),
      'POST /kesta/forget': () => ({ body: { paired: false } }),
    });
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    render(<AppRoot />);
    fireEvent.click(await screen.findByRole('button', { name: 'Pair with another main PC' }));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(server.paths()).not.toContain('POST /kesta/forget');
    confirm.mockReturnValue(true);
    fireEvent.click(screen.getByRole('button', { name: 'Pair with another main PC' }));
    expect(await screen.findByRole('heading', { name: 'Connect to the main PC' })).toBeTruthy();
    expect(confirm).toHaveBeenLastCalledWith(
      'Forget the main PC on this PC? You will need a new pairing code from Admin Control → Devices.',
    );
  });

  it('stays paired and says why when the pairing cannot be removed', async () => {
    const message = 'The pairing could not be removed from this PC: Operation not permitted (os error 1).';
    let removable = false;
    fakeServer({
      'GET /kesta/status': () => ({ body: PAIRED }),
      'GET /health': () => ({ status: 502, body: '' }),
      'POST /kesta/forget': () => (removable ? { body: { paired: false } } : envelope(500, 'KESTA_SAVE_FAILED', message)),
    });
    vi.stubGlobal('confirm', vi.fn(() => true));
    render(<AppRoot />);
    fireEvent.click(await screen.findByRole('button', { name: 'Pair with another main PC' }));
    expect((await screen.findByRole('status')).textContent).toBe(message);
    expect(screen.getByRole('heading', { name: 'Cannot reach the main PC' })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Connect to the main PC' })).toBeNull();
    removable = true;
    fireEvent.click(screen.getByRole('button', { name: 'Pair with another main PC' }));
    expect(await screen.findByRole('heading', { name: 'Connect to the main PC' })).toBeTruthy();
  });
});

describe('PairedRoot', () => {
  const renderPaired = (status = PAIRED) => render(<PairedRoot status={status} onStatus={vi.fn()} onForget={vi.fn()} />);

  it.each([
    ['a Kitchen PC shows the kitchen to everyone', { ...PAIRED, kind: 'kitchen' }, 'u-owner', 'Kitchen'],
    ['a kitchen-only user on a Cashier PC gets the kitchen', PAIRED, 'u-cook', 'Kitchen'],
    ['a cashier gets Cashier Control', PAIRED, 'u-owner', 'Cashier Control'],
  ])('%s', async (_name, status, userId, screenName) => {
    fakeServer(mainPc());
    // The kitchen's event socket stays closed in this test.
    vi.stubGlobal('WebSocket', class { close() {} send() {} });
    renderPaired(status);
    await signIn(userId);
    // The kitchen is loaded lazily: allow for the chunk on a busy machine.
    expect(await screen.findByRole('heading', { name: screenName })).toBeTruthy();
  });

  it('signs out with the token still on the request and shows the sign-in at once', async () => {
    let release!: () => void;
    const server = fakeServer(
      mainPc({ 'POST /api/v1/auth/logout': () => new Promise((r) => (release = () => r({ status: 204 }))) }),
    );
    renderPaired();
    await signIn('u-owner');
    fireEvent.click(await screen.findByRole('button', { name: /Sign out/ }));
    expect(await screen.findByRole('dialog', { name: 'Login Form' })).toBeTruthy();
    expect(sessionToken()).toBeNull();
    expect(server.calls.find((c) => c.path === '/api/v1/auth/logout')!.authorization).toBe('Bearer session-anita');
    release();
  });

  it('shows the unreachable page after sign-out while the main PC does not answer', async () => {
    let healthy = true;
    fakeServer(mainPc({ 'GET /health': () => (healthy ? HEALTHY : { status: 0 }) }));
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderPaired();
    await signIn('u-owner');
    await screen.findByRole('heading', { name: 'Cashier Control' });
    healthy = false;
    await act(() => vi.advanceTimersByTimeAsync(2_100));
    expect(screen.getByRole('heading', { name: 'Cashier Control' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Server disconnected · retrying');
    fireEvent.click(screen.getByRole('button', { name: /Sign out/ }));
    expect(await screen.findByRole('heading', { name: 'Cannot reach the main PC' })).toBeTruthy();
    expect(screen.getByText('Server unreachable')).toBeTruthy();
  });

  it('ends the session on UNAUTHENTICATED and shows the message on the sign-in', async () => {
    fakeServer(
      mainPc({ 'GET /api/v1/auth/me': () => envelope(401, 'UNAUTHENTICATED', 'Your session has ended. Please sign in again.') }),
    );
    renderPaired();
    await signIn('u-owner');
    await screen.findByRole('heading', { name: 'Cashier Control' });
    await act(() => apiGet('/api/v1/auth/me').catch(() => undefined));
    expect(await screen.findByText('Your session has ended. Please sign in again.')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Login Form' })).toBeTruthy();
    expect(sessionToken()).toBeNull();
  });
});
