import { describe, expect, it, vi } from 'vitest';
import { ApiError, BAD_ANSWER_MESSAGE, NETWORK_MESSAGE } from './client';
import {
  answerMayBeLost,
  HoldsOtherwise,
  MayHaveRecorded,
  NotSent,
  OutcomeNotKnown,
  OWN_RECORDS_ONLY,
  ownTotalSince,
  StillUnknown,
  totalsText,
  unreadText,
  type SincePress,
  writeAfterLook,
  writeOrRecheck,
  writeOrRepeat,
  writeOrTell,
} from './lostAnswer';

const unreachable = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC (Operation timed out).');
const refused = new ApiError(409, 'SHIFT_OPEN', 'Your shift is already open.');

describe('answerMayBeLost', () => {
  it.each([
    ['no answer at all', new ApiError(0, 'NETWORK', NETWORK_MESSAGE), true],
    ['the relay gave up on the main PC', unreachable, true],
    ['the relay could not pass the answer on', new ApiError(502, 'KESTA_ERROR', 'Bad answer.'), true],
    ['a gateway answered without the envelope', new ApiError(504, 'HTTP_ERROR', 'Server responded with HTTP 504'), true],
    ['a success that could not be read', new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE), true],
    ['the main PC refused', refused, false],
    ['the main PC failed inside', new ApiError(500, 'INTERNAL', 'The main PC failed.'), false],
    ['the main PC says its gateway is down', new ApiError(502, 'GATEWAY_UNREACHABLE', 'PayNest cannot be reached.'), false],
    ['the relay is not paired: nothing was sent', new ApiError(503, 'KESTA_NOT_PAIRED', 'Not paired.'), false],
    ['a plain 500 page', new ApiError(500, 'HTTP_ERROR', 'Server responded with HTTP 500'), false],
    ['a fault of the page itself', new TypeError('x is undefined'), false],
  ])('%s: %s', (_name, failure, lost) => {
    expect(answerMayBeLost(failure)).toBe(lost);
  });
});

const held = { maybe: 'the dish may have been held', check: 'Look at the order before you hold it again.' };
const HELD_NOT_KNOWN = 'No answer came back: the dish may have been held. Look at the order before you hold it again.';

describe('writeOrRecheck', () => {
  it('gives the answer of a write that succeeded without reading back', async () => {
    const recheck = vi.fn(async () => 'read');
    await expect(writeOrRecheck(async () => 'written', recheck, held)).resolves.toBe('written');
    expect(recheck).not.toHaveBeenCalled();
  });

  it('reads back after a lost answer and succeeds when the write shows', async () => {
    await expect(writeOrRecheck(() => Promise.reject(unreachable), async () => 'found', held)).resolves.toBe('found');
  });

  it('raises the write’s own failure when what is held now does not show it', async () => {
    await expect(writeOrRecheck(() => Promise.reject(unreachable), async () => null, held)).rejects.toBe(unreachable);
  });

  it('says the write may have been made, and where to look, when the read-back fails too: never the relay’s failure alone', async () => {
    const outcome = await writeOrRecheck(() => Promise.reject(unreachable), () => Promise.reject(new ApiError(0, 'NETWORK', NETWORK_MESSAGE)), held).catch((e: unknown) => e);
    expect(outcome).toBeInstanceOf(OutcomeNotKnown);
    expect((outcome as OutcomeNotKnown).message).toBe(HELD_NOT_KNOWN);
    // Still a lost answer to whoever asks.
    expect(answerMayBeLost(outcome)).toBe(true);
  });

  it('passes on what the read-back found held instead', async () => {
    const otherwise = new HoldsOtherwise('The other kitchen screen kept it.');
    await expect(writeOrRecheck(() => Promise.reject(unreachable), () => Promise.reject(otherwise), held)).rejects.toBe(otherwise);
  });

  it('does not read back after the main PC refused', async () => {
    const recheck = vi.fn(async () => 'found');
    await expect(writeOrRecheck(() => Promise.reject(refused), recheck, held)).rejects.toBe(refused);
    expect(recheck).not.toHaveBeenCalled();
  });
});

describe('writeOrTell', () => {
  it.each([
    ['answered: the answer', async () => 'done', 'done'],
    ['refused: the main PC’s refusal as it came', () => Promise.reject(refused), refused],
    ['a fault of the page: as it came', () => Promise.reject(new TypeError('x')), TypeError],
    ['no answer: it may have been made, and where to look', () => Promise.reject(unreachable), HELD_NOT_KNOWN],
  ])('%s', async (_name, write, outcome) => {
    const result = await writeOrTell(write as () => Promise<string>, held).catch((e: unknown) => e);
    if (typeof outcome === 'string' && outcome !== 'done') {
      expect(result).toBeInstanceOf(OutcomeNotKnown);
      expect((result as Error).message).toBe(outcome);
    } else if (typeof outcome === 'function') expect(result).toBeInstanceOf(outcome);
    else expect(result).toBe(outcome);
  });
});

describe('writeOrRepeat', () => {
  const answers = (...list: (string | Error)[]) => {
    const queue = [...list];
    return vi.fn(async () => {
      const next = queue.shift();
      if (next instanceof Error) throw next;
      return next as string;
    });
  };
  it.each([
    ['answered at once: sent once', ['done'], 'done', 1],
    ['refused at once: not repeated', [refused], refused, 1],
    ['no answer, then the repeat answers (the first answer again, or its first effect)', [unreachable, 'done'], 'done', 2],
    ['no answer, then the repeat is refused: the refusal is the outcome', [unreachable, refused], refused, 2],
    ['no answer to either: still unknown, sent twice only', [unreachable, unreachable, 'never'], StillUnknown, 2],
  ])('%s', async (_name, list, outcome, sends) => {
    const write = answers(...(list as (string | Error)[]));
    const run = writeOrRepeat(write, 'the charge was changed', 0);
    if (outcome === StillUnknown) {
      await expect(run).rejects.toBeInstanceOf(StillUnknown);
      await expect(writeOrRepeat(answers(unreachable, unreachable), 'the charge was changed', 0)).rejects.toThrow(
        'No answer came back, also when the same request was sent again: it is not known whether the charge was changed. Pressing again unchanged sends this same request; the main PC cannot do it twice.',
      );
    } else if (outcome instanceof Error) await expect(run).rejects.toBe(outcome);
    else await expect(run).resolves.toBe(outcome);
    expect(write).toHaveBeenCalledTimes(sends);
  });
});

describe('writeAfterLook', () => {
  // A cash total as the main PC holds it, read at the press and again after a lost answer, where exactly ₹100 more
  // can only be this write.
  const since = (before: number, now: number): SincePress<string> =>
    now === before ? { kind: 'nothing' } : now - before === 10000 ? { kind: 'ours', answer: 'done' } : { kind: 'unsure', told: totalsText('Cash in', before, now) };
  const unread = (before: number) => unreadText('Cash in', before);
  const reads = (...answers: (number | Error)[]) => {
    const queue = [...answers];
    return vi.fn(async () => {
      const next = queue.shift();
      if (next instanceof Error) throw next;
      return next as number;
    });
  };

  it('reads at the press, before the write, and not again after an answer', async () => {
    const look = reads(0);
    const write = vi.fn(async () => {
      expect(look).toHaveBeenCalledTimes(1);
      return 'written';
    });
    await expect(writeAfterLook(look, write, since, unread)).resolves.toBe('written');
    expect(look).toHaveBeenCalledTimes(1);
  });

  it('sends nothing when the look at the press fails', async () => {
    const write = vi.fn(async () => 'written');
    const outcome = await writeAfterLook(reads(new ApiError(500, 'INTERNAL', 'The main PC failed.')), write, since, unread).catch((e: unknown) => e);
    expect(outcome).toBeInstanceOf(NotSent);
    expect((outcome as NotSent).reason).toBe('The main PC failed.');
    expect(write).not.toHaveBeenCalled();
  });

  it.each([
    ['nothing changed: the write’s own failure', reads(0, 0), 'failure', null],
    ['the total rose by exactly this write: done', reads(0, 10000), 'done', null],
    // Another station's ₹100 beside this one, or another amount: said with the value at the press and now.
    ['the total rose by more', reads(0, 20000), 'unsure', 'Cash in: ₹0.00 when you pressed, ₹200.00 now.'],
    ['the total rose by another amount', reads(0, 5000), 'unsure', 'Cash in: ₹0.00 when you pressed, ₹50.00 now.'],
    ['the read-back failed', reads(0, new Error('502')), 'unsure', 'Cash in: ₹0.00 when you pressed; what it holds now could not be read.'],
  ])('after a lost answer, %s', async (_name, look, outcome, told) => {
    const result = await writeAfterLook(look, () => Promise.reject(unreachable), since, unread).catch((e: unknown) => e);
    if (outcome === 'failure') expect(result).toBe(unreachable);
    if (outcome === 'done') expect(result).toBe('done');
    if (outcome === 'unsure') {
      expect(result).toBeInstanceOf(MayHaveRecorded);
      expect((result as MayHaveRecorded).holds).toBe(told);
    }
  });

  it.each([
    ['unchanged: not made', 0, { kind: 'nothing' }],
    ['rose by exactly what was asked: never taken as done', 10000, { kind: 'unsure', told: `Cash in: ₹0.00 when you pressed, ₹100.00 now. ${OWN_RECORDS_ONLY}` }],
    ['rose by another amount', 5000, { kind: 'unsure', told: 'Cash in: ₹0.00 when you pressed, ₹50.00 now.' }],
  ])('a total only the presser’s own records move: %s', (_name, now, seen) => {
    expect(ownTotalSince('Cash in', 0, now, 10000)).toEqual(seen);
  });

  it('raises a refusal of the main PC as it came, reading nothing back', async () => {
    const look = reads(0, 10000);
    await expect(writeAfterLook(look, () => Promise.reject(refused), since, unread)).rejects.toBe(refused);
    expect(look).toHaveBeenCalledTimes(1);
  });
});
