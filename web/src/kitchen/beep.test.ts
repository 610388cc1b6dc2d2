import { afterEach, describe, expect, it, vi } from 'vitest';
import { playBeep } from './beep';

afterEach(() => vi.useRealTimers());

function fakeAudio() {
  const log: string[] = [];
  const node = (name: string) => ({ connect: (to: { name?: string }) => log.push(`${name}->${to.name ?? 'out'}`) });
  const oscillator = {
    ...node('osc'),
    name: 'osc',
    type: '',
    frequency: { value: 0 },
    start: () => log.push('start'),
    stop: (at: number) => log.push(`stop@${at}`),
  };
  const gain = { ...node('gain'), name: 'gain', gain: { value: 0 } };
  const context = {
    currentTime: 2,
    destination: {},
    createOscillator: () => oscillator,
    createGain: () => gain,
    close: vi.fn(async () => undefined),
  };
  return { log, oscillator, gain, context, make: () => context as unknown as AudioContext };
}

describe('playBeep', () => {
  it('plays one 880 Hz tone at gain 0.15 for 0.25 s and closes the context 1.2 s later', () => {
    vi.useFakeTimers();
    const audio = fakeAudio();
    playBeep(audio.make);
    expect([audio.oscillator.frequency.value, audio.gain.gain.value]).toEqual([880, 0.15]);
    expect(audio.log).toEqual(['osc->gain', 'gain->out', 'start', 'stop@2.25']);
    vi.advanceTimersByTime(1199);
    expect(audio.context.close).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(audio.context.close).toHaveBeenCalledOnce();
  });

  it('stays silent without audio or when the device refuses', () => {
    expect(() => playBeep(null)).not.toThrow();
    expect(() =>
      playBeep(() => {
        throw new DOMException('no device', 'NotAllowedError');
      }),
    ).not.toThrow();
  });
});
