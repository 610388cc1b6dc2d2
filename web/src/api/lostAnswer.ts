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

/**
 * A write whose answer was lost while what it touches changed, or could not
 * be read: the main PC may have recorded it, or another station made the
 * same change. `holds` tells what the main PC holds now, when it was read.
 */
export class MayHaveRecorded extends Error {
  constructor(readonly holds: string | null) {
    super('No answer came back: the main PC may have recorded this. Check it before you send it again.');
    this.name = 'MayHaveRecorded';
  }
}

/**
 * What a lost answer leaves, from what the write touches as read at the press
 * (`before`) and after the failure (`now`), either null when its read failed:
 * unchanged means the write was not made; anything else cannot be told apart
 * from another station's same write.
 */
export function afterLostAnswer<S>(before: S | null, now: S | null, same: (before: S, now: S) => boolean): 'not made' | 'unsure' {
  return before !== null && now !== null && same(before, now) ? 'not made' : 'unsure';
}

/**
 * Runs a write that carries nothing the main PC could tell apart from another
 * station's same write. `look` reads what it touches at the press, and again
 * when the answer may have been lost: the write's own failure is raised when
 * nothing changed, else `MayHaveRecorded` with what the main PC holds now.
 */
export async function writeOrAskFirst<S, T>(
  look: () => Promise<S>,
  write: () => Promise<T>,
  same: (before: S, now: S) => boolean,
  holds: (now: S, before: S | null) => string,
): Promise<T> {
  const before = await look().catch(() => null);
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    const now = await look().catch(() => null);
    if (afterLostAnswer(before, now, same) === 'not made') throw failure;
    throw new MayHaveRecorded(now === null ? null : holds(now, before));
  }
}
