import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppRoot } from './AppRoot';
import { fakeServer } from '../../test/fakeServer';

const shown = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('../ui/window', async (original) => ({
  ...(await original<typeof import('../ui/window')>()),
  showWindowOnce: shown,
}));

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  shown.mockClear();
});

describe('window reveal after the first status answer', () => {
  it('waits for the next frame while the page is visible', async () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    fakeServer({ 'GET /kesta/status': () => ({ body: { paired: false } }) });
    render(<AppRoot />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(shown).not.toHaveBeenCalled();
    frames.forEach((cb) => cb(0));
    expect(shown).toHaveBeenCalledTimes(1);
  });

  it('shows at once in a hidden window, which draws no frames', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const hidden = vi.spyOn(document, 'hidden', 'get').mockReturnValue(true);
    fakeServer({ 'GET /kesta/status': () => ({ status: 0 }) });
    render(<AppRoot />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(shown).toHaveBeenCalledTimes(1);
    hidden.mockRestore();
  });
});
