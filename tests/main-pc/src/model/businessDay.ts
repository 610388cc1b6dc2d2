import { TIME_ZONE } from './ticket.ts';

/** Sales before this hour (restaurant time) count for the previous business day. */
export const BUSINESS_DAY_START_HOUR = 4;

/** India has one offset and no daylight saving: restaurant time is UTC + 5:30. */
const OFFSET_MS = 330 * 60_000;
const DAY = new Intl.DateTimeFormat('en-CA', { timeZone: TIME_ZONE });
const HOUR = new Intl.DateTimeFormat('en-GB', { timeZone: TIME_ZONE, hour: '2-digit', hourCycle: 'h23' });

/** The business date (YYYY-MM-DD) of a moment. */
export function businessDate(ms: number): string {
  return DAY.format(new Date(ms - BUSINESS_DAY_START_HOUR * 3_600_000));
}

/** The restaurant's hour of the day (0–23) of a moment. */
export const hourOf = (ms: number) => Number(HOUR.format(new Date(ms)));

/** A date moved by whole days. */
export function addDays(date: string, days: number): string {
  const [y, m, d] = date.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
}

/** The moment of a restaurant-time clock reading on a business date; hours before the start fall on the next calendar day. */
export function momentOn(date: string, hour: number, minute: number): number {
  const [y, m, d] = date.split('-').map(Number);
  const nextDay = hour < BUSINESS_DAY_START_HOUR ? 1 : 0;
  return Date.UTC(y, m - 1, d + nextDay, hour, minute) - OFFSET_MS;
}

export const isDate = (text: string | null): text is string => text !== null && /^\d{4}-\d{2}-\d{2}$/u.test(text);
