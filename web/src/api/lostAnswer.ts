import { ApiError } from './client';

/**
 * Whether a failed write may still have taken effect at the main PC: no
 * answer came back (the page's request failed, or the relay stopped waiting
 * for the main PC), or the main PC's answer could not be read. Any answer
 * the main PC itself gave in its error envelope means the write did not happen.
 */
export function answerMayBeLost(failure: unknown): boolean {
  if (!(failure instanceof ApiError)) return false;
  if (failure.status === 0 || failure.code === 'MAIN_PC_UNREACHABLE' || failure.code === 'BAD_ANSWER') return true;
  // The relay could not pass an answer on, or something between answered for the main PC.
  if (failure.status === 502 && failure.code === 'KESTA_ERROR') return true;
  return failure.code === 'HTTP_ERROR' && failure.status >= 502 && failure.status <= 504;
}

/**
 * Runs a write. When its answer may have been lost, `recheck` reads back what
 * the write touched and gives what the write would have answered if the write
 * shows there, or null if it does not. The write's own failure is raised when
 * the write does not show, and when the read-back fails too.
 */
export async function writeOrRecheck<T>(write: () => Promise<T>, recheck: () => Promise<T | null>): Promise<T> {
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    let found: T | null = null;
    try {
      found = await recheck();
    } catch {
      // Nothing could be read back: the write's own failure says most.
    }
    if (found === null) throw failure;
    return found;
  }
}
