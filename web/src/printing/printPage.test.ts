// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { printPage } from './printPage';

describe('printPage', () => {
  let print: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    print = vi.fn();
    vi.stubGlobal('print', print);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('prints once after the delay and reports done once, at the first afterprint', () => {
    const done = vi.fn();
    printPage(done, 50);
    vi.advanceTimersByTime(49);
    expect(print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(print).toHaveBeenCalledTimes(1);
    expect(done).not.toHaveBeenCalled();
    window.dispatchEvent(new Event('afterprint'));
    window.dispatchEvent(new Event('afterprint'));
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('cancelled within the delay: nothing printed and done never called', () => {
    const done = vi.fn();
    const cancel = printPage(done, 50);
    vi.advanceTimersByTime(20);
    cancel();
    vi.advanceTimersByTime(100);
    window.dispatchEvent(new Event('afterprint'));
    expect(print).not.toHaveBeenCalled();
    expect(done).not.toHaveBeenCalled();
  });
});
