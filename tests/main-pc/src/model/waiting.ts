import type { WaitingEntry, WaitingStatus } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from './restaurant.ts';

/** Guests waiting for a table. */
export interface WaitingRecord {
  id: string;
  tokenNo: number;
  guestName: string;
  partySize: number;
  phone: string;
  notes: string;
  status: WaitingStatus;
  createdAt: number;
  /** When the status last changed: finished entries stay listed for a while after it. */
  statusAt: number;
  tableId: string | null;
}

export const OPEN_WAITING: readonly WaitingStatus[] = ['waiting', 'called'];
/** Seated, left and cancelled guests stay on the list this long. */
export const FINISHED_SHOWN_MS = 3 * 60 * 60 * 1000;

const dayOf = (ms: number) => new Date(ms).toDateString();

/** Tokens count up through the local day: the first guests of a day get token 1. */
export function nextToken(r: Restaurant): number {
  const today = dayOf(r.clock.now());
  return r.waiting.filter((w) => dayOf(w.createdAt) === today).reduce((max, w) => Math.max(max, w.tokenNo), 0) + 1;
}

export function waitingView(r: Restaurant, w: WaitingRecord): WaitingEntry {
  return {
    id: w.id,
    tokenNo: w.tokenNo,
    guestName: w.guestName,
    partySize: w.partySize,
    phone: w.phone,
    notes: w.notes,
    status: w.status,
    createdAt: r.clock.iso(w.createdAt),
    tableName: w.tableId ? (r.tables.find((t) => t.id === w.tableId)?.name ?? null) : null,
  };
}

/** The open entries and those that finished within the last hours, oldest first. */
export function waitingList(r: Restaurant): WaitingEntry[] {
  const since = r.clock.now() - FINISHED_SHOWN_MS;
  return r.waiting.filter((w) => OPEN_WAITING.includes(w.status) || w.statusAt >= since).map((w) => waitingView(r, w));
}
