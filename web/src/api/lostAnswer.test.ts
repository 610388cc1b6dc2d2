import { describe, expect, it, vi } from 'vitest';
import { ApiError, BAD_ANSWER_MESSAGE, NETWORK_MESSAGE } from './client';
import { answerMayBeLost, writeOrRecheck } from './lostAnswer';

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
