import { apiPost, sessionToken } from '../api/client';
import { APP_VERSION } from '../api/constants';

const reportedKeys = new Set<string>();
let windowStart = -Infinity;
let windowCount = 0;

export const REPORT_WINDOW_MS = 60_000;
export const REPORTS_PER_WINDOW = 10;

function asError(error: unknown): Error {
  if (error instanceof Error) return error;
  return new Error(typeof error === 'string' ? error : String(error));
}

/** Best-effort report of one screen failure to the main PC. */
export function reportScreenError(error: unknown, place?: string, now: number = Date.now()): void {
  try {
    const err = asError(error);
    const message = (err.message || err.name || 'Unknown error').trim();
    if (
      message === '' ||
      message.startsWith('ResizeObserver loop') ||
      message === 'Script error.' ||
      message === 'Script error' ||
      !sessionToken()
    ) {
      return;
    }
    const where = place || (location.hash ? location.hash : location.pathname);
    const stack = err.stack ?? '';
    const key = [message, stack.split('\n').slice(0, 3).join('|'), where].join('|');
    if (reportedKeys.has(key)) return;
    if (now - windowStart > REPORT_WINDOW_MS) {
      windowStart = now;
      windowCount = 0;
    }
    if (windowCount >= REPORTS_PER_WINDOW) return;
    windowCount += 1;
    reportedKeys.add(key);
    apiPost('/api/v1/client-errors', { message, stack, place: where, app: 'kesta', version: APP_VERSION }).catch(
      () => undefined,
    );
  } catch {
    // Reporting must never fail the page.
  }
}

let listening = false;

export function installErrorListeners(): void {
  if (listening) return;
  listening = true;
  window.addEventListener('error', (event) => reportScreenError(event.error ?? event.message));
  window.addEventListener('unhandledrejection', (event) => reportScreenError(event.reason));
}

/** Test hook: forget what was reported. */
export function resetScreenErrorReports(): void {
  reportedKeys.clear();
  windowStart = -Infinity;
  windowCount = 0;
}
