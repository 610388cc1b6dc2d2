// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { healthCheck, useHealth } from './health';

afterEach(() => {
  vi.useRealTimers();
});

const respond = (status: number, body: string) => vi.fn(async () => new Response(body, { status }));

describe('healthCheck', () => {
  it.each<[string, ReturnType<typeof vi.fn>, unknown]>([
    ['a healthy main PC', respond(200, '{"status":"ok","service":"ovo-server","version":"3.2.1"}'), { state: 'connected', serverVersion: '3.2.1' }],
    ['another service', respond(200, '{"status":"ok","service":"other","version":"1"}'), { state: 'disconnected', reason: 'Unexpected response from server' }],
    ['a version that is no text', respond(200, '{"status":"ok","service":"ovo-server","version":3}'), { state: 'disconnected', reason: 'Unexpected response from server' }],
    ['a body that is no JSON', respond(200, 'ok'), { state: 'disconnected', reason: 'Server unreachable' }],
    ['an unpaired relay', respond(503, '{"error":{"code":"KESTA_NOT_PAIRED","message":"x"}}'), { state: 'disconnected', reason: 'Server responded with HTTP 503' }],
    ['no relay', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))), { state: 'disconnected', reason: 'Server unreachable' }],
  ])('%s', async (_name, fetch, state) => {
    vi.stubGlobal('fetch', fetch);
    await expect(healthCheck('http://127.0.0.1:7421')).resolves.toEqual(state);
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:7421/health', expect.objectContaining({ cache: 'no-store' }));
    expect((fetch.mock.calls[0] as unknown as [string, RequestInit])[1].headers).toBeUndefined();
  });

  it('gives up after the time limit', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
      ),
    );
    const result = healthCheck('http://x', 2000);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(result).resolves.toEqual({ state: 'disconnected', reason: 'Server did not respond in time' });
  });
});

describe('useHealth', () => {
  it('starts checking, then checks one interval after each result', async () => {
    vi.useFakeTimers();
    let up = true;
    const fetch = vi.fn(async () =>
      up ? new Response('{"status":"ok","service":"ovo-server","version":"9"}') : Promise.reject(new TypeError('down')),
    );
    vi.stubGlobal('fetch', fetch);
    const { result, unmount } = renderHook(() => useHealth('http://127.0.0.1:7421', 2000));
    expect(result.current).toEqual({ state: 'checking' });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current).toEqual({ state: 'connected', serverVersion: '9' });
    up = false;
    await act(() => vi.advanceTimersByTimeAsync(1999));
    expect(fetch).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current).toEqual({ state: 'disconnected', reason: 'Server unreachable' });
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
