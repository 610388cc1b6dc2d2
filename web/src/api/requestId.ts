// Every write of the interface, with its id (or none) and how a lost answer is settled: writes.md beside this file.

/** A fresh random version 4 UUID for an action that must not run twice. */
export function newRequestId(): string {
  const c = globalThis.crypto;
  if (typeof c.randomUUID === 'function') return c.randomUUID();
  const bytes = c.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** A requestId with the inputs it was made for, as one text (`inputsKey`). */
export interface KeptRequest {
  requestId: string;
  key: string;
}

/** The inputs of a write as one comparable text. */
export const inputsKey = (...parts: unknown[]): string => JSON.stringify(parts);

/**
 * The request for a press with the inputs `key`: the kept one when it was
 * made for the same inputs (pressing again repeats it, and the main PC does
 * it once), else a fresh id. The main PC answers a repeated id with its first
 * answer whatever the body says, so an id kept for other inputs would show
 * the first request's outcome as the answer to what was typed now.
 */
export function requestFor(kept: KeptRequest | null, key: string, fresh: () => string = newRequestId): KeptRequest {
  return kept !== null && kept.key === key ? kept : { requestId: fresh(), key };
}
