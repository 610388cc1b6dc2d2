/** Whole minutes since `since`, rounded, never below 0: "12 min", "1h 5m". */
export function elapsedLabel(since: string | Date, now: Date): string {
  const start = since instanceof Date ? since.getTime() : Date.parse(since);
  const minutes = Number.isFinite(start) ? Math.max(0, Math.round((now.getTime() - start) / 60_000)) : 0;
  return minutes < 60 ? `${minutes} min` : `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

let timeFormat: Intl.DateTimeFormat | null = null;
let dayFormat: Intl.DateTimeFormat | null = null;

/** A booking's time as en-IN writes it on a 12-hour clock: the hour without a leading zero, two-digit minutes. */
export function bookingTime(at: string | Date): string {
  timeFormat ??= new Intl.DateTimeFormat('en-IN', { hour: 'numeric', minute: '2-digit', hour12: true });
  return timeFormat.format(new Date(at));
}

const dayNumber = (d: Date) => Math.round(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / 86_400_000);

/** "Today", "Tomorrow", "Yesterday" by local calendar days, else the short weekday, day and month. */
export function bookingDay(at: string | Date, now: Date): string {
  const date = new Date(at);
  const diff = dayNumber(date) - dayNumber(now);
  if (diff === 0) return 'Today';
  if (diff === 1) return 'Tomorrow';
  if (diff === -1) return 'Yesterday';
  dayFormat ??= new Intl.DateTimeFormat('en-IN', { weekday: 'short', day: 'numeric', month: 'short' });
  return dayFormat.format(date);
}
