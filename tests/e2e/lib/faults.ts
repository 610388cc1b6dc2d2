// Faults of the development main PC, asked for by a test through its control port.
import { eventually } from './browser.ts';
import type { MainPcProcess } from './processes.ts';
import { control } from './relays.ts';

/** Writes of a test's main PC (read when called: the main PC starts with the suite). */
export function mainPcFaults(station: { readonly mainPc: MainPcProcess }) {
  /** The next request matching `body` (method, path) meets its fault once. */
  const fault = (body: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { times: 1, ...body });
  return {
    fault,
    /** Held at the main PC, then cut before it is made: the other till acts meanwhile. */
    cutSlowly: (method: string, path: string, delayMs = 3000) => fault({ method, path, drop: true, delayMs }),
    /** Every fault asked for has been met by a request. */
    taken: () => eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0),
  };
}

/** An amount as the screens show it: ₹1,234.50. */
export const money = (minor: number) => `₹${(minor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
