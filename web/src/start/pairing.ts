import { ApiError } from '../api/client';
import { kestaPair, kestaProbe, type PairingView, type ProbeAnswer } from '../api/kesta';

export const DEFAULT_PORT = 7443;

export const BAD_RELAY_ANSWER = 'This PC’s local server sent an unexpected answer. Try again.';

/** The first half of the fingerprint, upper-cased, in 8 groups of 4. */
export function fingerprintGroups(fingerprint: string): string {
  const half = fingerprint.slice(0, 32).toUpperCase();
  return (half.match(/.{1,4}/g) ?? []).join(' ');
}

/** The port to probe: the typed digits, 7443 when empty or 0. */
export function portNumber(text: string): number {
  const value = Number(digitsOnly(text));
  return value > 0 ? value : DEFAULT_PORT;
}

export const digitsOnly = (text: string) => text.replace(/\D/g, '');

/** A code can be sent once it holds exactly 8 letters and digits. */
export const codeComplete = (code: string) => code.replace(/[^A-Za-z0-9]/g, '').length === 8;

const bad = () => new ApiError(200, 'BAD_ANSWER', BAD_RELAY_ANSWER);

export async function probeMainPc(host: string, port: number): Promise<ProbeAnswer> {
  const answer = await kestaProbe(host, port);
  if (typeof answer.host !== 'string' || typeof answer.port !== 'number') throw bad();
  if (typeof answer.fingerprint !== 'string' || !/^[0-9a-fA-F]{64}$/.test(answer.fingerprint)) throw bad();
  return answer;
}

export async function pairWithMainPc(probe: ProbeAnswer, code: string): Promise<PairingView> {
  const view = await kestaPair(probe.host, probe.port, code, probe.fingerprint);
  if (view.paired !== true) throw bad();
  return view;
}
