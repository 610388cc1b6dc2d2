export const BEEP_HZ = 880;
export const BEEP_GAIN = 0.15;
export const BEEP_SECONDS = 0.25;
export const BEEP_CLOSE_MS = 1200;

type AudioContextMaker = () => AudioContext;

function defaultMaker(): AudioContextMaker | null {
  const Ctor =
    typeof window === 'undefined'
      ? undefined
      : (window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext);
  return Ctor ? () => new Ctor() : null;
}

/** One short tone for a new ticket or cancel request; silent where the page has no audio. */
export function playBeep(make: AudioContextMaker | null = defaultMaker()): void {
  if (!make) return;
  try {
    const context = make();
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = 'sine';
    oscillator.frequency.value = BEEP_HZ;
    gain.gain.value = BEEP_GAIN;
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start();
    oscillator.stop(context.currentTime + BEEP_SECONDS);
    setTimeout(() => {
      context.close().catch(() => undefined);
    }, BEEP_CLOSE_MS);
  } catch {
    // No audio device or no permission: the kitchen still sees the card.
  }
}
