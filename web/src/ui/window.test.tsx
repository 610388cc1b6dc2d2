import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setSessionToken } from '../api/client';
import { resetScreenErrorReports } from './errors';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';
import { setFullScreen, showWindowOnce } from './window';

function fakeShell(state: { fullscreen: boolean; maximized: boolean }) {
  const calls: string[] = [];
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    calls.push(args && 'fullscreen' in args ? `${command}(${args.fullscreen})` : command);
    switch (command) {
      case 'window.is_fullscreen':
        return state.fullscreen;
      case 'window.is_maximized':
        return state.maximized;
      case 'window.set_fullscreen':
        state.fullscreen = Boolean(args?.fullscreen);
        return null;
      case 'window.maximize':
        state.maximized = true;
        return null;
      case 'window.unmaximize':
        state.maximized = false;
        return null;
      default:
        return null;
    }
  });
  (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = { invoke };
  return calls;
}

afterEach(() => {
  delete (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__;
});

describe('window operations inside the shell', () => {
  it('shows and focuses the window once', async () => {
    const calls = fakeShell({ fullscreen: false, maximized: true });
    await showWindowOnce();
    await showWindowOnce();
    expect(calls).toEqual(['window.show', 'window.set_focus']);
  });

  it('leaves a maximized window for full screen and maximizes it again afterwards', async () => {
    const state = { fullscreen: false, maximized: true };
    const calls = fakeShell(state);
    await setFullScreen(true);
    await setFullScreen(true);
    await setFullScreen(false);
    expect(calls).toEqual([
      'window.is_fullscreen',
      'window.is_maximized',
      'window.unmaximize',
      'window.set_fullscreen(true)',
      'window.is_fullscreen',
      'window.is_fullscreen',
      'window.set_fullscreen(false)',
      'window.maximize',
    ]);
    expect(state).toEqual({ fullscreen: false, maximized: true });
  });

  it('ignores a failing shell', async () => {
    (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = {
      invoke: vi.fn(async () => Promise.reject('not granted')),
    };
    await expect(setFullScreen(true)).resolves.toBeUndefined();
  });
});

describe('ScreenErrorBoundary', () => {
  beforeEach(() => {
    resetScreenErrorReports();
    setSessionToken('tok');
  });
  afterEach(() => setSessionToken(null));

  it('shows the start-again page and reports the failure with its place', () => {
    const fetch = vi.fn(async (_url: string, _init?: RequestInit) => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Broken(): never {
      throw new Error('cannot read the bill');
    }
    render(
      <ScreenErrorBoundary>
        <Broken />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByRole('alert').querySelector('h1')!.textContent).toBe('Something went wrong on this screen');
    expect(screen.getByRole('button', { name: 'Start again' })).toBeTruthy();
    const report = JSON.parse(fetch.mock.calls[0][1]!.body as string);
    expect(report).toMatchObject({ message: 'cannot read the bill', app: 'kesta', version: '1.5.0' });
    expect(report.place).toMatch(/^at Broken/);
  });
});
