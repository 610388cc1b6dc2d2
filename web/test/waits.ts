import { act } from '@testing-library/react';

/**
 * `waitFor` for tests that fake setInterval: the library polls with
 * setInterval, so there it looks again only when the page changes, and a
 * value an effect sets after the last change is never seen. This polls with
 * setTimeout and lets React finish its work between looks.
 */
export async function waitForValue(check: () => void, timeoutMs = 10_000): Promise<void> {
  const until = performance.now() + timeoutMs;
  for (;;) {
    try {
      check();
      return;
    } catch (failure) {
      if (performance.now() > until) throw failure;
      await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    }
  }
}
