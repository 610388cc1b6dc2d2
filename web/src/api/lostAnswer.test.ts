import { describe, expect, it, vi } from 'vitest';
import { ApiError, BAD_ANSWER_MESSAGE, NETWORK_MESSAGE } from './client';
import { afterLostAnswer, answerMayBeLost, MayHaveRecorded, writeOrAskFirst, writeOrRecheck } from './lostAnswer';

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

describe('writeOrRecheck', () => {
  it('gives the answer of a write that succeeded without reading back', async () => {
    const recheck = vi.fn(async () => 'read');
    await expect(writeOrRecheck(async () => 'written', recheck)).resolves.toBe('written');
    expect(recheck).not.toHaveBeenCalled();
  });

  it('reads back after a lost answer and succeeds when the write shows', async () => {
    await expect(writeOrRecheck(() => Promise.reject(unreachable), async () => 'found')).resolves.toBe('found');
  });

  it.each([
    ['the write does not show', async () => null],
    ['the read-back fails too', () => Promise.reject(new ApiError(0, 'NETWORK', NETWORK_MESSAGE))],
  ])('raises the write’s own failure when %s', async (_name, recheck) => {
    await expect(writeOrRecheck(() => Promise.reject(unreachable), recheck)).rejects.toBe(unreachable);
  });

  it('does not read back after the main PC refused', async () => {
    const recheck = vi.fn(async () => 'found');
    await expect(writeOrRecheck(() => Promise.reject(refused), recheck)).rejects.toBe(refused);
    expect(recheck).not.toHaveBeenCalled();
  });
});

describe('writeOrAskFirst', () => {
  // A cash total as the main PC holds it: read at the press and again after a lost answer.
  const same = (a: number, b: number) => a === b;
  const holds = (now: number) => `now ${now}`;
  const reads = (...answers: (number | Error)[]) => {
    const queue = [...answers];
    return vi.fn(async () => {
      const next = queue.shift();
      if (next instanceof Error) throw next;
      return next as number;
    });
  };

  it.each([
    ['nothing changed: the write was not made', 100, 100, 'not made'],
    // Another station may have recorded the same amount while this write was dropped.
    ['the total changed by the amount asked', 100, 200, 'unsure'],
    ['the total changed otherwise', 100, 150, 'unsure'],
    ['the read at the press failed', null, 100, 'unsure'],
    ['the read-back failed', 100, null, 'unsure'],
  ] as const)('%s', (_name, before, now, outcome) => {
    expect(afterLostAnswer(before, now, same)).toBe(outcome);
  });

  it('reads at the press, before the write, and not again after an answer', async () => {
    const look = reads(100);
    const write = vi.fn(async () => {
      expect(look).toHaveBeenCalledTimes(1);
      return 'written';
    });
    await expect(writeOrAskFirst(look, write, same, holds)).resolves.toBe('written');
    expect(look).toHaveBeenCalledTimes(1);
  });

  it('raises the write’s own failure when nothing changed', async () => {
    await expect(writeOrAskFirst(reads(100, 100), () => Promise.reject(unreachable), same, holds)).rejects.toBe(unreachable);
  });

  it.each([
    ['a change it cannot tell from another station’s', reads(100, 200), 'now 200'],
    ['a failed read at the press', reads(new Error('500'), 200), 'now 200'],
    ['a failed read-back', reads(100, new Error('502')), null],
  ])('never claims success after %s: it may have been recorded', async (_name, look, told) => {
    const outcome = await writeOrAskFirst(look, () => Promise.reject(unreachable), same, holds).catch((e: unknown) => e);
    expect(outcome).toBeInstanceOf(MayHaveRecorded);
    expect((outcome as MayHaveRecorded).holds).toBe(told);
  });

  it('raises a refusal of the main PC as it came, reading nothing back', async () => {
    const look = reads(100, 200);
    await expect(writeOrAskFirst(look, () => Promise.reject(refused), same, holds)).rejects.toBe(refused);
    expect(look).toHaveBeenCalledTimes(1);
  });
});
