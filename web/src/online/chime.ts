const TONES = [880, 1175, 880];
const GAP_S = 0.22;

/** Three short tones (880, 1175, 880 Hz) for a new order; any failure (no device, no permission) is ignored. */
export function playOrderChime(): void {
  try {
    const Context = window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!Context) return;
    const context = new Context();
    TONES.forEach((frequency, i) => {
      const start = context.currentTime + GAP_S * i;
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      oscillator.frequency.value = frequency;
      gain.gain.setValueAtTime(0.0001, start);
      gain.gain.exponentialRampToValueAtTime(0.3, start + 0.02);
      gain.gain.exponentialRampToValueAtTime(0.0001, start + 0.2);
      oscillator.connect(gain);
      gain.connect(context.destination);
      oscillator.start(start);
      oscillator.stop(start + 0.21);
    });
    setTimeout(() => void context.close().catch(() => undefined), 1200);
  } catch {
    // A chime that cannot play is no reason to fail the screen.
  }
}
