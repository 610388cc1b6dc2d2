import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { menu } from '../../test/orderFixtures';
import { fakeServer } from '../../test/fakeServer';
import { useMenu } from './useMenu';

afterEach(() => vi.unstubAllGlobals());

describe('useMenu', () => {
  it('an older load never overwrites a newer menu, and a failure is kept until the next success', async () => {
    const answers: ((reply: { status?: number; body?: unknown }) => void)[] = [];
    fakeServer({ 'GET /api/v1/menu': () => new Promise((resolve) => answers.push(resolve)) });
    const { result } = renderHook(() => useMenu());
    await waitFor(() => expect(answers).toHaveLength(1));
    const written = menu({ hideUnpriced: true });
    act(() => result.current.replace(written));
    await act(async () => answers[0]({ body: menu() }));
    expect(result.current.menu).toBe(written);

    act(() => result.current.reload());
    act(() => result.current.reload());
    await waitFor(() => expect(answers).toHaveLength(3));
    await act(async () => answers[2]({ status: 500, body: { error: { code: 'BOOM', message: 'The menu could not be read.' } } }));
    await act(async () => answers[1]({ body: menu() }));
    expect(result.current.error).toBe('The menu could not be read.');
    expect(result.current.menu).toBe(written);
  });
});
