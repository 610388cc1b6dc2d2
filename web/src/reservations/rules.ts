import type { NewWaitingBody, Reservation, ReservationBody, WaitingEntry } from '../api/contract/reservations';
import type { Floor, Table } from '../api/contract/tables';
import { sinceText, type SincePress } from '../api/lostAnswer';
import { bookingDay, bookingTime } from '../tables/times';
import { floorKind } from '../ui/lists';

const HALF_HOUR_MS = 30 * 60_000;
const HOUR_MS = 60 * 60_000;
const pad = (n: number) => String(n).padStart(2, '0');

/**
 * The time a new booking proposes: now rounded up to the next full half hour,
 * plus one hour. A moment exactly on the half hour stays where it is before
 * the hour is added (14:00 → 15:00, 14:00:01 → 15:30, 14:10 → 15:30).
 */
export function defaultBookingTime(now: Date): Date {
  const local = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours(), now.getMinutes(), now.getSeconds(), now.getMilliseconds());
  const startOfHour = new Date(local.getFullYear(), local.getMonth(), local.getDate(), local.getHours()).getTime();
  const into = local.getTime() - startOfHour;
  const rounded = startOfHour + Math.ceil(into / HALF_HOUR_MS) * HALF_HOUR_MS;
  return new Date(rounded + HOUR_MS);
}

/** A moment as the date and time fields show it, in local time. */
export function dateAndTimeFields(at: Date): { date: string; time: string } {
  return { date: `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`, time: `${pad(at.getHours())}:${pad(at.getMinutes())}` };
}

/** The typed local date and time as an ISO text in UTC, or null when they do not form a moment. */
export function bookingMoment(date: string, time: string): string | null {
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  const t = /^(\d{2}):(\d{2})$/.exec(time);
  if (!d || !t) return null;
  const [year, month, day, hours, minutes] = [Number(d[1]), Number(d[2]), Number(d[3]), Number(t[1]), Number(t[2])];
  const at = new Date(year, month - 1, day, hours, minutes);
  // new Date rolls 31 February over into March: such a date is no moment.
  if (at.getFullYear() !== year || at.getMonth() !== month - 1 || at.getDate() !== day || at.getHours() !== hours || at.getMinutes() !== minutes) return null;
  return at.toISOString();
}

/** A count of guests typed in a field: a whole number from 1 to 100, else null. */
export function guestCount(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d{1,3}$/.test(trimmed)) return null;
  const n = Number(trimmed);
  return n >= 1 && n <= 100 ? n : null;
}

export const GUESTS_PROBLEM = 'Enter the number of guests, from 1 to 100.';

export const guestsText = (n: number) => (n === 1 ? '1 guest' : `${n} guests`);

export interface TableGroup {
  floor: string;
  tables: Table[];
}

/** Tables of one's own (not the part of a shared table) that are in use, grouped by floor. */
export function bookableTables(floors: readonly Floor[]): TableGroup[] {
  return floors
    .map((f) => ({ floor: f.name, tables: f.tables.filter((t) => t.isActive && !t.parentTableId) }))
    .filter((g) => g.tables.length > 0);
}

/** Free dine-in tables to seat waiting guests at: in use, not a shared table's part, with no order running. */
export function freeTables(floors: readonly Floor[]): TableGroup[] {
  return floors
    .filter((f) => floorKind(f) === 'dine_in')
    .map((f) => ({ floor: f.name, tables: f.tables.filter((t) => t.isActive && !t.parentTableId && !t.openOrder) }))
    .filter((g) => g.tables.length > 0);
}

/** Whole minutes waited, rounded down, never below 0. */
export function minutesWaited(createdAt: string, now: Date): number {
  const since = Date.parse(createdAt);
  return Number.isFinite(since) ? Math.max(0, Math.floor((now.getTime() - since) / 60_000)) : 0;
}

/** The field messages of the main PC joined with blanks, else its message. */
export function formError(error: { message: string; fields?: Record<string, string> }): string {
  const fields = Object.values(error.fields ?? {});
  return fields.length > 0 ? fields.join(' ') : error.message;
}

const sameText = (a: string, b: string) => a.trim() === b.trim();

/** A waiting entry as this body would make it (the main PC trims the texts). */
export const isWaitingFor = (entry: WaitingEntry, body: NewWaitingBody) =>
  entry.partySize === body.partySize && sameText(entry.guestName, body.guestName) && sameText(entry.phone, body.phone) && sameText(entry.notes, body.notes);

/** A booking with the values of this body. */
export const isBookingFor = (booking: Reservation, body: ReservationBody) =>
  booking.tableId === body.tableId &&
  booking.guests === body.guests &&
  Date.parse(booking.reservedFor) === Date.parse(body.reservedFor) &&
  sameText(booking.customerName, body.customerName) &&
  sameText(booking.phone, body.phone) &&
  sameText(booking.notes, body.notes);

const isOpenWaiting = (w: WaitingEntry) => w.status === 'waiting' || w.status === 'called';
const tokenText = (w: WaitingEntry) => `#${w.tokenNo} ${w.guestName || 'Guest'} · ${guestsText(w.partySize)}`;

/**
 * What an add whose answer was lost left on the list, from the list at the
 * press and now: no new entry for this party (not made), else the new ones
 * listed: another station may have added the same party meanwhile, so even
 * one is never taken as this press's.
 */
export function waitingSince(before: readonly WaitingEntry[], now: readonly WaitingEntry[], body: NewWaitingBody): SincePress<never> {
  const known = new Set(before.map((w) => w.id));
  const fresh = now.filter((w) => !known.has(w.id) && isWaitingFor(w, body));
  return fresh.length === 0 ? { kind: 'nothing' } : { kind: 'unsure', told: sinceText(fresh.map(tokenText).join(', ')) };
}

/** What stood at the press when the list could not be read after a lost add. */
export const waitingUnread = (before: readonly WaitingEntry[]) =>
  `${before.filter(isOpenWaiting).length} waiting when you pressed; what the list holds now could not be read.`;

/** A token read back shows the move asked for: its status, and the table it was seated at. */
export const movedAsAsked = (entry: Pick<WaitingEntry, 'status' | 'tableName'>, status: WaitingEntry['status'], tableName: string | null) =>
  entry.status === status && (status !== 'seated' || (tableName !== null && entry.tableName === tableName));

/** The entries that match and were not there before. */
export const madeSince = <T extends { id: string }>(list: readonly T[], known: ReadonlySet<string>, matches: (item: T) => boolean): T[] =>
  list.filter((item) => !known.has(item.id) && matches(item));

const bookingText = (b: Reservation, now: Date) =>
  `${b.customerName} at ${b.tableName}, ${bookingTime(b.reservedFor)} ${bookingDay(b.reservedFor, now)}, ${guestsText(b.guests)}`;

/**
 * What a new booking whose answer was lost left on the list: no booking like
 * the typed one since the press (not made), else those listed: another
 * station may have booked the same meanwhile, so none is taken as this press's.
 */
export function bookingSince(before: readonly Reservation[], now: readonly Reservation[], body: ReservationBody, at = new Date()): SincePress<never> {
  const fresh = madeSince(now, new Set(before.map((r) => r.id)), (r) => isBookingFor(r, body));
  return fresh.length === 0 ? { kind: 'nothing' } : { kind: 'unsure', told: sinceText(fresh.map((b) => bookingText(b, at)).join('; ')) };
}
