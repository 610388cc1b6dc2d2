import { useEffect, useState } from 'react';

export type HealthState =
  | { state: 'checking' }
  | { state: 'connected'; serverVersion: string }
  | { state: 'disconnected'; reason: string };

export function isHealthAnswer(value: unknown): value is { status: 'ok'; service: 'ovo-server'; version: string } {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return v.status === 'ok' && v.service === 'ovo-server' && typeof v.version === 'string';
}

/** One check of the main PC through the relay; never raises. */
export async function healthCheck(base: string, limitMs = 3000): Promise<HealthState> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, limitMs);
  try {
    const response = await fetch(`${base}/health`, { cache: 'no-store', signal: controller.signal });
    if (response.status < 200 || response.status > 299) {
      return { state: 'disconnected', reason: `Server responded with HTTP ${response.status}` };
    }
    const value: unknown = JSON.parse(await response.text());
    return isHealthAnswer(value)
      ? { state: 'connected', serverVersion: value.version }
      : { state: 'disconnected', reason: 'Unexpected response from server' };
  } catch {
    return { state: 'disconnected', reason: timedOut ? 'Server did not respond in time' : 'Server unreachable' };
  } finally {
    clearTimeout(timer);
  }
}

export function useHealth(base: string, intervalMs: number): HealthState {
  const [health, setHealth] = useState<HealthState>({ state: 'checking' });
  useEffect(() => {
    let gone = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const run = async () => {
      const result = await healthCheck(base, Math.min(3000, intervalMs));
      if (gone) return;
      setHealth(result);
      timer = setTimeout(run, intervalMs);
    };
    void run();
    return () => {
      gone = true;
      if (timer) clearTimeout(timer);
    };
  }, [base, intervalMs]);
  return health;
}
