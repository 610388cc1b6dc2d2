import { formatMoney } from '../ui/money';
import { ApiError, errorText } from './client';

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

/** What a write whose outcome is not known may have done, and where to look: "the dish may have been held", "Look at the order before you hold it again." */
export interface MaybeMade {
  maybe: string;
  check: string;
}

export const outcomeNotKnownText = ({ maybe, check }: MaybeMade) => `No answer came back: ${maybe}. ${check}`;

/**
 * A write whose answer was lost and whose outcome no read settled: it may
 * have been made, and the screen says where to look. It keeps the lost
 * failure's status and code, so it still counts as a lost answer.
 */
export class OutcomeNotKnown extends ApiError {
  constructor(
    lost: ApiError,
    readonly told: MaybeMade,
  ) {
    super(lost.status, lost.code, outcomeNotKnownText(told));
    this.name = 'OutcomeNotKnown';
  }
}

/**
 * A read-back after a lost answer found the main PC holding another outcome
 * than the one asked (the kitchen decided otherwise at another screen): its
 * message says what is held.
 */
export class HoldsOtherwise extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HoldsOtherwise';
  }
}

/** The failure to show for a write whose answer may have been lost and whose outcome nothing read. */
const notKnown = (failure: unknown, told: MaybeMade) => (failure instanceof ApiError && answerMayBeLost(failure) ? new OutcomeNotKnown(failure, told) : failure);

/**
 * Runs a write. When its answer may have been lost, `recheck` reads back what
 * the write touched and gives what the write would have answered if what the
 * main PC holds shows it, or null if it does not (the write's own failure is
 * raised: what is held now is not what was asked). A read-back that fails
 * leaves the outcome unknown: `OutcomeNotKnown`, saying what may have been
 * done and where to look (`told`). A recheck may raise `HoldsOtherwise`.
 */
export async function writeOrRecheck<T>(write: () => Promise<T>, recheck: () => Promise<T | null>, told: MaybeMade): Promise<T> {
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    let found: T | null;
    try {
      found = await recheck();
    } catch (unread) {
      if (unread instanceof HoldsOtherwise) throw unread;
      throw notKnown(failure, told);
    }
    if (found === null) throw failure;
    return found;
  }
}

/**
 * Runs a write that nothing cheap reads back: a lost answer becomes
 * `OutcomeNotKnown` (it may have been made; `told` says where to look)
 * rather than the relay's failure.
 */
export async function writeOrTell<T>(write: () => Promise<T>, told: MaybeMade): Promise<T> {
  try {
    return await write();
  } catch (failure) {
    throw notKnown(failure, told);
  }
}

/** The pause before a write whose answer was lost is sent once more. */
export const REPEAT_AFTER_MS = 1000;

/** Said while a write whose answer was lost is sent again: `maybe` says what may have been done ("the bill may have been made"). */
export const checkingText = (maybe: string) => `No answer came back: ${maybe}. Checking by sending the same request again…`;

/**
 * No answer came back to a write that carries its own requestId, nor to the
 * same request sent once more: whether the main PC recorded it is not known.
 * The caller keeps the requestId with its inputs, so the next press with the
 * same inputs repeats the same request.
 */
export class StillUnknown extends Error {
  constructor(what: string) {
    super(`No answer came back, also when the same request was sent again: it is not known whether ${what}. Pressing again unchanged sends this same request; the main PC cannot do it twice.`);
    this.name = 'StillUnknown';
  }
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Runs a write that carries a requestId. When its answer may have been lost
 * it sends the same request once more: the main PC answers a repeat with what
 * the first did, without a second effect, so its answer or its refusal is the
 * outcome. No answer to the repeat either: `StillUnknown`, saying `what` is
 * not known ("the bill was made"). `checking` runs when the first answer was
 * lost, so the screen can say the write may have been made and is being checked.
 */
export async function writeOrRepeat<T>(write: () => Promise<T>, what: string, pauseMs = REPEAT_AFTER_MS, checking?: () => void): Promise<T> {
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
  }
  checking?.();
  await pause(pauseMs);
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    throw new StillUnknown(what);
  }
}

/**
 * A write whose answer was lost while what it touches changed, or could not
 * be read: the main PC may have recorded it, or another station made the
 * same change. `holds` says what is new since the press, or what stood at
 * the press when nothing could be read after it.
 */
export class MayHaveRecorded extends Error {
  constructor(readonly holds: string | null) {
    super('No answer came back: the main PC may have recorded this. Check it before you send it again.');
    this.name = 'MayHaveRecorded';
  }
}

/** What a read after a lost answer found new since the press, which another station's same write would have made too. */
export const sinceText = (found: string) => `Since you pressed: ${found}, by this press or at another station.`;

/**
 * The look at the press failed, so the write was not sent: a write that
 * carries nothing of its own is sent only when what stood before it is known.
 */
export class NotSent extends Error {
  constructor(readonly reason: string) {
    super(`Nothing was sent: this station could not read the current state from the main PC. ${reason}`);
    this.name = 'NotSent';
  }
}

/** What is new since the press, read after a lost answer. */
export type SincePress<T> = { kind: 'nothing' } | { kind: 'ours'; answer: T } | { kind: 'unsure'; told: string };

/**
 * Runs a write that carries nothing the main PC could tell apart from another
 * station's same write. `look` reads what it touches at the press (a failed
 * look sends nothing: `NotSent`) and again when the answer may have been
 * lost; `since` judges what changed in between: nothing (the write's own
 * failure is raised), exactly this write (done, with its answer), or
 * anything else (`MayHaveRecorded`, saying what is new). `unread` says what
 * stood at the press when the second look fails.
 */
export async function writeAfterLook<S, T>(
  look: () => Promise<S>,
  write: () => Promise<T>,
  since: (before: S, now: S) => SincePress<T>,
  unread: (before: S) => string,
): Promise<T> {
  let before: S;
  try {
    before = await look();
  } catch (failure) {
    throw new NotSent(errorText(failure));
  }
  try {
    return await write();
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    let now: S;
    try {
      now = await look();
    } catch {
      throw new MayHaveRecorded(unread(before));
    }
    const seen = since(before, now);
    if (seen.kind === 'nothing') throw failure;
    if (seen.kind === 'ours') return seen.answer;
    throw new MayHaveRecorded(seen.told);
  }
}

/** Said of a total that only the presser's own records move, when it moved by exactly what was asked. */
export const OWN_RECORDS_ONLY = 'Only your own sign-in adds to it: unless you did the same on another screen meanwhile, it is this press.';

/**
 * A total that only the presser's own records add to (their shift's), read
 * at the press and again after a lost answer. Unchanged: not made, whatever
 * anyone else recorded meanwhile. Changed: this press may have made it, but
 * so may the same person on another screen with the same record, so it is
 * told with the figures and never taken as done.
 */
export function ownTotalSince(label: string, before: number, now: number, asked: number): SincePress<never> {
  if (now === before) return { kind: 'nothing' };
  const told = totalsText(label, before, now);
  return { kind: 'unsure', told: now - before === asked ? `${told} ${OWN_RECORDS_ONLY}` : told };
}

export const totalsText = (label: string, before: number, now: number) => `${label}: ${formatMoney(before)} when you pressed, ${formatMoney(now)} now.`;

export const unreadText = (label: string, before: number) => `${label}: ${formatMoney(before)} when you pressed; what it holds now could not be read.`;
