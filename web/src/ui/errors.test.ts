// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setSessionToken } from '../api/client';
import { reportScreenError, resetScreenErrorReports } from './errors';

function bodies(fetch: ReturnType<typeof vi.fn>) {
  return fetch.mock.calls.map((call) => JSON.parse((call as unknown as [string, RequestInit])[1].body as string));
}

beforeEach(() => {
  resetScreenErrorReports();
  setSessionToken('tok');
});

describe('reportScreenError', () => {
  it('sends ten of eleven distinct errors within a minute, then a new window opens', () => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    for (let i = 0; i < 11; i += 1) reportScreenError(new Error(`boom ${i}`), 'orders', 1_000 + i * 1000);
    expect(fetch).toHaveBeenCalledTimes(10);
    reportScreenError(new Error('boom 10'), 'orders', 1_000 + 60_001);
    expect(fetch).toHaveBeenCalledTimes(11);
  });

  it('sends the same error once, and the report carries its parts', () => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    const error = new Error('  same  ');
    reportScreenError(error, 'kitchen', 1000);
    reportScreenError(error, 'kitchen', 2000);
    expect(bodies(fetch)).toEqual([
      { message: 'same', stack: error.stack, place: 'kitchen', app: 'kesta', version: '1.5.0' },
    ]);
  });

  it.each<[string, unknown, string | null]>([
    ['nobody signed in', new Error('x'), null],
    ['a ResizeObserver loop', new Error('ResizeObserver loop completed with undelivered notifications.'), 'tok'],
    ['a cross-origin script error', 'Script error.', 'tok'],
    ['an empty message', new Error('   '), 'tok'],
  ])('sends nothing for %s', (_name, error, token) => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    setSessionToken(token);
    reportScreenError(error, 'x', 1000);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('turns non-errors into messages and never raises when the report fails', async () => {
    const fetch = vi.fn(async () => Promise.reject(new TypeError('down')));
    vi.stubGlobal('fetch', fetch);
    expect(() => reportScreenError('text failure', undefined, 1000)).not.toThrow();
    expect(bodies(fetch)[0]).toMatchObject({ message: 'text failure', place: '/' });
    await new Promise((r) => setTimeout(r, 0));
  });
});
