import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadRememberedSignIn, REMEMBER_KEY, storeRememberedSignIn } from './remembered';
import { SignInScreen } from './SignInScreen';
import { anyLayerOpen } from '../ui/escapeLayers';
import { envelope, fakeServer, signInAnswerFor, STAFF, type Routes } from '../../test/fakeServer';

const FUTURE = new Date(Date.now() + 30 * 86_400_000).toISOString();

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

function mainPc(extra: Routes = {}) {
  return fakeServer({
    'GET /api/v1/auth/pin-staff': () => ({ body: STAFF }),
    'POST /api/v1/auth/pin-login': (body) => {
      const { staffId, pin, remember } = body as { staffId: string; pin: string; remember: boolean };
      const index = STAFF.findIndex((s) => s.id === staffId);
      if (pin !== '1234') return envelope(401, 'INVALID_CREDENTIALS', 'Wrong PIN. Try again.');
      return { body: signInAnswerFor(index, remember ? { rememberToken: 'r-new', rememberExpiresAt: FUTURE } : {}) };
    },
    'POST /api/v1/auth/login': (body) => {
      const { username, password, remember } = body as { username: string; password: string; remember: boolean };
      if (username !== 'anita' || password !== 'anita-pass') return envelope(401, 'INVALID_CREDENTIALS', 'Wrong user name or password.');
      return { body: signInAnswerFor(0, remember ? { rememberToken: 'r-pw', rememberExpiresAt: FUTURE } : {}) };
    },
    'POST /api/v1/auth/remember-login': (body) =>
      (body as { token: string }).token === 'r-old'
        ? { body: signInAnswerFor(0) }
        : envelope(401, 'REMEMBER_EXPIRED', 'The saved sign-in has expired. Sign in with your PIN.'),
    'POST /api/v1/auth/remember-forget': () => ({ status: 204 }),
    ...extra,
  });
}

const renderScreen = (notice: string | null = null) => {
  const onSignedIn = vi.fn();
  render(<SignInScreen restaurantName="Saffron Table" notice={notice} onSignedIn={onSignedIn} />);
  return onSignedIn;
};
const pinField = () => screen.getByLabelText('PIN') as HTMLInputElement;
const signInButton = () => screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement;
const typePin = (value: string) => fireEvent.change(pinField(), { target: { value } });

describe('SignInScreen, PIN form', () => {
  it('lists the staff, preselects the owner and signs in at the fourth digit', async () => {
    const server = mainPc();
    const onSignedIn = renderScreen();
    expect(screen.getByRole('option', { name: 'Loading…' })).toBeTruthy();
    await screen.findByRole('option', { name: 'anita — Anita Rao (Owner)' });
    expect(screen.getByRole('option', { name: 'ravi — Ravi Kumar' })).toBeTruthy();
    expect((screen.getByLabelText('User ID') as HTMLSelectElement).value).toBe('u-owner');
    typePin('12a3');
    expect(pinField().value).toBe('123');
    expect(screen.getByText('3 digits entered')).toBeTruthy();
    expect(signInButton().disabled).toBe(true);
    typePin('1234');
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1));
    expect(onSignedIn.mock.calls[0][0].token).toBe('session-anita');
    expect(server.calls.find((c) => c.path === '/api/v1/auth/pin-login')!.body).toEqual({ staffId: 'u-owner', pin: '1234', remember: false });
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
  });

  it('empties the PIN on a wrong PIN, shows the message, and the same digits go off again', async () => {
    const server = mainPc();
    renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    typePin('9999');
    expect((await screen.findByRole('alert')).textContent).toBe('Wrong PIN. Try again.');
    expect(pinField().value).toBe('');
    await waitFor(() => expect(document.activeElement).toBe(pinField()));
    typePin('9999');
    await waitFor(() => expect(server.calls.filter((c) => c.path === '/api/v1/auth/pin-login')).toHaveLength(2));
  });

  it('preselects the only entry even when it is not the owner, and needs a choice otherwise', async () => {
    mainPc({ 'GET /api/v1/auth/pin-staff': () => ({ body: [STAFF[1]] }) });
    renderScreen();
    await screen.findByRole('option', { name: /^ravi/ });
    expect((screen.getByLabelText('User ID') as HTMLSelectElement).value).toBe('u-cook');
    fireEvent.change(screen.getByLabelText('User ID'), { target: { value: '' } });
    typePin('12');
    // Enter in the field, not a form submit: the disabled round button is the
    // form's default button and would swallow an implicit submission.
    expect(fireEvent.keyDown(pinField(), { key: 'Enter' })).toBe(false);
    expect(screen.getByRole('alert').textContent).toBe('Choose your user ID first.');
  });

  it('signs in automatically only from typing, never when another user is chosen after the digits', async () => {
    const server = mainPc();
    const onSignedIn = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    fireEvent.change(screen.getByLabelText('User ID'), { target: { value: '' } });
    typePin('1234');
    fireEvent.change(screen.getByLabelText('User ID'), { target: { value: 'u-owner' } });
    await act(async () => undefined);
    expect(server.paths()).not.toContain('POST /api/v1/auth/pin-login');
    expect(onSignedIn).not.toHaveBeenCalled();
    fireEvent.keyDown(pinField(), { key: 'Enter' });
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1));
  });

  it.each([
    ['a finger opens the page\'s own list; a row chooses and the PIN field takes the focus', 'touch', null, true],
    ['a pen, the same', 'pen', null, true],
    ['the mouse keeps the select\'s own', 'mouse', null, false],
    ['the mouse on a till used by finger: the page\'s list', 'mouse', 'primary', true],
  ])('User ID: %s', async (_name, pointerType, touch, drawn) => {
    mainPc();
    renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    if (touch) document.documentElement.setAttribute('data-touch', touch);
    try {
      const pressed = fireEvent.pointerDown(screen.getByLabelText('User ID'), { pointerType });
      expect(pressed).toBe(!drawn);
      const list = screen.queryByRole('listbox', { name: 'Choose your user ID' });
      expect(list !== null).toBe(drawn);
      if (!list) return;
      expect(within(list).getByRole('option', { selected: true }).textContent).toBe('anita — Anita Rao (Owner)');
      fireEvent.click(within(list).getByRole('option', { name: 'ravi — Ravi Kumar' }));
      expect((screen.getByLabelText('User ID') as HTMLSelectElement).value).toBe('u-cook');
      expect(screen.queryByRole('listbox')).toBeNull();
      expect(document.activeElement).toBe(pinField());
    } finally {
      document.documentElement.removeAttribute('data-touch');
    }
  });

  it('User ID: the page\'s list closes on Escape (the close guard is not asked) and on a press elsewhere', async () => {
    mainPc();
    renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    const select = screen.getByLabelText('User ID');
    const guard = vi.fn();
    window.addEventListener('keydown', guard);
    try {
      fireEvent.pointerDown(select, { pointerType: 'touch' });
      fireEvent.keyDown(screen.getByRole('listbox'), { key: 'Escape' });
      expect(screen.queryByRole('listbox')).toBeNull();
      expect(guard).not.toHaveBeenCalled();
      expect(document.activeElement).toBe(select);
      fireEvent.pointerDown(select, { pointerType: 'touch' });
      fireEvent.pointerDown(pinField(), { pointerType: 'touch' });
      expect(screen.queryByRole('listbox')).toBeNull();
      expect(select.getAttribute('value') ?? (select as HTMLSelectElement).value).toBe('u-owner');
    } finally {
      window.removeEventListener('keydown', guard);
    }
  });

  it('User ID from the keyboard: an arrow opens the page\'s list, arrows move within it, Enter chooses, Escape closes it as a layer', async () => {
    mainPc();
    renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    const select = screen.getByLabelText('User ID') as HTMLSelectElement;
    const ids = Array.from(select.options).map((o) => o.value).filter(Boolean);
    select.focus();
    fireEvent.keyDown(select, { key: 'ArrowDown' });
    const list = screen.getByRole('listbox', { name: 'Choose your user ID' });
    await waitFor(() => expect(document.activeElement?.textContent).toBe('anita — Anita Rao (Owner)'));
    expect(anyLayerOpen()).toBe(true);
    // Down past the last row stays on it; up and down again.
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowDown']) fireEvent.keyDown(document.activeElement!, { key });
    expect(document.activeElement?.textContent).toBe('ravi — Ravi Kumar');
    expect(document.activeElement?.getAttribute('role')).toBe('option');
    expect(list.contains(document.activeElement)).toBe(true);
    // Nothing chosen while moving.
    expect(select.value).toBe('u-owner');
    fireEvent.click(document.activeElement!);
    expect(select.value).toBe(ids[1]);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.activeElement).toBe(pinField());
    expect(anyLayerOpen()).toBe(false);

    select.focus();
    fireEvent.keyDown(select, { key: 'Enter' });
    await screen.findByRole('listbox');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.activeElement).toBe(select);
    expect(select.value).toBe(ids[1]);
  });

  it('remembers a ticked sign-in and signs in with it later without a PIN', async () => {
    mainPc();
    const first = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    fireEvent.click(screen.getByRole('checkbox', { name: /Remember me/ }));
    typePin('1234');
    await waitFor(() => expect(first).toHaveBeenCalled());
    expect(loadRememberedSignIn()).toEqual({ username: 'anita', token: 'r-new', expiresAt: FUTURE });
  });

  it('with a remembered sign-in for the chosen user, signs in without a PIN', async () => {
    storeRememberedSignIn({ username: 'anita', token: 'r-old', expiresAt: FUTURE });
    const server = mainPc();
    const onSignedIn = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    expect(pinField().placeholder).toBe('●●●●  Saved — press Sign in');
    expect((screen.getByRole('checkbox', { name: /Remember me/ }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(signInButton());
    await waitFor(() => expect(onSignedIn).toHaveBeenCalled());
    expect(server.calls.find((c) => c.path === '/api/v1/auth/remember-login')!.body).toEqual({ username: 'anita', token: 'r-old' });
    expect(loadRememberedSignIn()?.token).toBe('r-old');
  });

  it('drops a remembered sign-in that the main PC refuses', async () => {
    storeRememberedSignIn({ username: 'anita', token: 'r-withdrawn', expiresAt: FUTURE });
    mainPc();
    const onSignedIn = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    fireEvent.click(signInButton());
    expect((await screen.findByRole('alert')).textContent).toBe('The saved sign-in has expired. Sign in with your PIN.');
    expect(onSignedIn).not.toHaveBeenCalled();
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
    expect(pinField().placeholder).toBe('Enter PIN');
    expect(signInButton().disabled).toBe(true);
  });

  it('unticking Remember me forgets the remembered sign-in at once', async () => {
    storeRememberedSignIn({ username: 'anita', token: 'r-old', expiresAt: FUTURE });
    const server = mainPc();
    renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    fireEvent.click(screen.getByRole('checkbox', { name: /Remember me/ }));
    await waitFor(() => expect(server.paths()).toContain('POST /api/v1/auth/remember-forget'));
    expect(server.calls.find((c) => c.path === '/api/v1/auth/remember-forget')!.body).toEqual({ token: 'r-old' });
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
    expect(signInButton().disabled).toBe(true);
  });

  it('a PIN sign-in with a new remember token withdraws the old one', async () => {
    storeRememberedSignIn({ username: 'anita', token: 'r-old', expiresAt: FUTURE });
    const server = mainPc();
    const onSignedIn = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    typePin('1234');
    await waitFor(() => expect(onSignedIn).toHaveBeenCalled());
    await waitFor(() => expect(server.paths()).toContain('POST /api/v1/auth/remember-forget'));
    expect(loadRememberedSignIn()?.token).toBe('r-new');
  });

  it('shows the notice and the support dialog', async () => {
    mainPc();
    renderScreen('Your session has ended. Please sign in again.');
    expect(screen.getByText('Your session has ended. Please sign in again.')).toBeTruthy();
    expect(screen.getByText('Saffron Table')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Support and server details' }));
    const dialog = screen.getByRole('dialog', { name: 'Support and server' });
    expect(dialog.textContent).toContain('Tavolen by Tavolen · version 1.5.0');
    expect(dialog.textContent).toContain('http://127.0.0.1:7421 (this PC)');
    await act(async () => undefined);
  });
});

describe('SignInScreen, password form', () => {
  it('is the only form when the staff list cannot be loaded, without Back to PIN', async () => {
    mainPc({ 'GET /api/v1/auth/pin-staff': () => ({ status: 500, body: '<html>' }) });
    renderScreen();
    await screen.findByLabelText('Username');
    expect(screen.queryByRole('button', { name: 'Back to PIN' })).toBeNull();
    expect(screen.getByText('Enter your username and password')).toBeTruthy();
  });

  it('with an empty staff list shows the tip', async () => {
    mainPc({ 'GET /api/v1/auth/pin-staff': () => ({ body: [] }) });
    renderScreen();
    expect(await screen.findByText('Tip: set a PIN for each staff member (Staff & roles) for quick sign-in.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Back to PIN' })).toBeNull();
  });

  it('signs in with the trimmed user name, empties the password on failure, and remembers when ticked', async () => {
    const server = mainPc();
    const onSignedIn = renderScreen();
    await screen.findByRole('option', { name: /^anita/ });
    fireEvent.click(screen.getByRole('button', { name: /Sign in with username & password/ }));
    expect(document.activeElement?.id).toBe('login-username');
    const submit = () => screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement;
    expect(submit().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: ' anita ' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'wrong' } });
    fireEvent.click(submit());
    expect((await screen.findByRole('alert')).textContent).toBe('Wrong user name or password.');
    expect((screen.getByLabelText('Password') as HTMLInputElement).value).toBe('');
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'anita-pass' } });
    fireEvent.click(screen.getByRole('checkbox', { name: /Remember me/ }));
    fireEvent.click(submit());
    await waitFor(() => expect(onSignedIn).toHaveBeenCalled());
    expect(server.calls.filter((c) => c.path === '/api/v1/auth/login').at(-1)!.body).toEqual({
      username: 'anita',
      password: 'anita-pass',
      remember: true,
    });
    expect(loadRememberedSignIn()).toEqual({ username: 'anita', token: 'r-pw', expiresAt: FUTURE });
  });

  it('uses a remembered sign-in for the remembered user name, password field focused', async () => {
    storeRememberedSignIn({ username: 'anita', token: 'r-old', expiresAt: FUTURE });
    const server = mainPc({ 'GET /api/v1/auth/pin-staff': () => ({ body: [] }) });
    const onSignedIn = renderScreen();
    const password = (await screen.findByLabelText('Password')) as HTMLInputElement;
    expect(document.activeElement).toBe(password);
    expect(password.placeholder).toBe('●●●●●●●●  Saved — press Sign in');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(onSignedIn).toHaveBeenCalled());
    expect(server.calls.find((c) => c.path === '/api/v1/auth/remember-login')!.body).toEqual({ username: 'anita', token: 'r-old' });
  });
});
