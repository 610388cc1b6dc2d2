import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePoll } from './usePoll';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A load whose answers the test hands out in any order. */
function loads() {
  const pending: { resolve: (v: string) => void; reject: (e: Error) => void }[] = [];
  const load = vi.fn(() => new Promise<string>((resolve, reject) => pending.push({ resolve, reject })));
  return { load, pending };
}

describe('usePoll', () => {
  it('loads after a zero delay and every 15 s; keeps only the newest load’s answer; a failure changes nothing', async () => {
    const { load, pending } = loads();
    const { result } = renderHook(() => usePoll(true, load));
    expect(load).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => pending[0].resolve('first'));
    expect(result.current.value).toBe('first');

    await act(() => vi.advanceTimersByTimeAsync(15_000));
    act(() => result.current.reload());
    expect(load).toHaveBeenCalledTimes(3);
    await act(async () => pending[2].resolve('newest'));
    await act(async () => pending[1].resolve('older'));
    expect(result.current.value).toBe('newest');

    act(() => result.current.reload());
    await act(async () => pending[3].reject(new Error('down')));
    expect(result.current.value).toBe('newest');
  });

  it('a written value drops loads under way; inactive, nothing loads and the value is none', async () => {
    const { load, pending } = loads();
    const { result, rerender } = renderHook(({ active }) => usePoll(active, load), { initialProps: { active: true } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    act(() => result.current.replace('written'));
    await act(async () => pending[0].resolve('stale'));
    expect(result.current.value).toBe('written');

    rerender({ active: false });
    expect(result.current.value).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    act(() => result.current.reload());
    expect(load).toHaveBeenCalledTimes(1);
  });
});
