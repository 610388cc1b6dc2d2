import { describe, expect, it } from 'vitest';
import { bookingDay, bookingTime, elapsedLabel } from './times';

describe('elapsed time', () => {
  const now = new Date('2026-12-14T12:00:00Z');
  const ago = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();

  it.each([
    [20, '0 min'],
    [31, '1 min'],
    [12 * 60, '12 min'],
    [59 * 60 + 29, '59 min'],
    // The minutes are rounded before the hour is read.
    [59 * 60 + 40, '1h 0m'],
    [125 * 60, '2h 5m'],
    [-300, '0 min'],
  ])('%i s ago reads %s', (seconds, text) => {
    expect(elapsedLabel(ago(seconds), now)).toBe(text);
  });

  it('reads an unreadable time as just now', () => {
    expect(elapsedLabel('not a time', now)).toBe('0 min');
  });
});

describe('booking time and day', () => {
  it('writes the time on the en-IN 12-hour clock', () => {
    const evening = new Date(2026, 11, 14, 19, 5);
    const morning = new Date(2026, 11, 14, 9, 30);
    const expected = (d: Date) => new Intl.DateTimeFormat('en-IN', { hour: 'numeric', minute: '2-digit', hour12: true }).format(d);
    expect(bookingTime(evening)).toBe(expected(evening));
    expect(bookingTime(morning.toISOString())).toBe(expected(morning));
    // No leading zero on the hour, two-digit minutes, whatever case the platform gives am and pm.
    expect(bookingTime(evening)).toMatch(/^7:05\s?(pm|PM|p\.m\.)$/u);
    expect(bookingTime(morning)).toMatch(/^9:30\s?(am|AM|a\.m\.)$/u);
  });

  it('names today, tomorrow and yesterday by calendar day, else the short date', () => {
    const now = new Date(2026, 11, 14, 23, 50);
    expect(bookingDay(new Date(2026, 11, 14, 0, 10), now)).toBe('Today');
    expect(bookingDay(new Date(2026, 11, 15, 0, 5), now)).toBe('Tomorrow');
    expect(bookingDay(new Date(2026, 11, 13, 23, 59), now)).toBe('Yesterday');
    const later = new Date(2026, 11, 18, 20, 0);
    expect(bookingDay(later, now)).toBe(new Intl.DateTimeFormat('en-IN', { weekday: 'short', day: 'numeric', month: 'short' }).format(later));
    // Across the new year and a month end.
    expect(bookingDay(new Date(2027, 0, 1, 9), new Date(2026, 11, 31, 22))).toBe('Tomorrow');
  });
});
