import type { ListCell, ListColumn, ListReport } from '../api/contract';
import { csvText, type CsvValue } from '../ui/csv';
import { formatMoney, minorToPlain } from '../ui/money';

export const FROM_AFTER_TO = 'The From date is after the To date.';
export const NOTHING = 'Nothing in this period.';

/** The first and last day of a month (YYYY-MM); null when the text is not a month. */
export function monthRange(month: string): { from: string; to: string } | null {
  const match = /^(\d{4})-(\d{2})$/.exec(month);
  if (!match) return null;
  const year = Number(match[1]);
  const monthNo = Number(match[2]);
  if (monthNo < 1 || monthNo > 12) return null;
  // Day 0 of the next month is the last day of this one.
  const last = new Date(Date.UTC(year, monthNo, 0)).getUTCDate();
  return { from: `${month}-01`, to: `${month}-${String(last).padStart(2, '0')}` };
}

/** A single date when both ends are the same, else "{from} to {to}". */
export const rangeText = (from: string, to: string) => (from === to ? from : `${from} to ${to}`);

/** 500 → "5%", 250 → "2.50%". */
export function gstRateText(bp: number): string {
  return bp % 100 === 0 ? `${bp / 100}%` : `${(bp / 100).toFixed(2)}%`;
}

/**
 * Metres for people: whole metres below a kilometre, else kilometres with one
 * decimal and no final ".0". Rounding comes first, so 999.6 m is "1 km".
 */
export function distanceText(metres: number | null | undefined): string {
  if (metres === null || metres === undefined || !Number.isFinite(metres)) return '—';
  const whole = Math.round(metres);
  if (whole < 1000) return `${whole} m`;
  const tenths = Math.round(whole / 100);
  return `${Math.floor(tenths / 10)}${tenths % 10 ? `.${tenths % 10}` : ''} km`;
}

/** A rating of 0 to 5 as stars; anything outside is held to that range first. */
export function stars(rating: number): string {
  const filled = Math.min(5, Math.max(0, Math.round(Number.isFinite(rating) ? rating : 0)));
  return '★'.repeat(filled) + '☆'.repeat(5 - filled);
}

const absent = (value: unknown) => value === null || value === undefined || value === '';

/** A cell of the summary and delivery tables. */
export function tableCell(value: unknown, money: boolean, { emptyIsAbsent = true } = {}): string {
  if (value === null || value === undefined || (emptyIsAbsent && value === '')) return '—';
  if (money && typeof value === 'number') return formatMoney(value);
  if (value === true) return 'Yes';
  if (value === false) return 'No';
  return String(value);
}

/** A cell of a list report, by its column's kind. */
export function listCell(value: ListCell, kind: ListColumn['kind']): string {
  if (absent(value)) return kind === 'money' ? '' : '—';
  if (kind === 'money' && typeof value === 'number') return formatMoney(value);
  if (kind === 'rating' && typeof value === 'number') return stars(value);
  return String(value);
}

/** A cell of a list report's totals row: as the other cells, a rating total as text, empty when absent. */
export function listTotalCell(value: ListCell, kind: ListColumn['kind']): string {
  if (absent(value)) return '';
  return listCell(value, kind === 'rating' ? 'text' : kind);
}

export const isRightAligned = (kind: ListColumn['kind']) => kind === 'money' || kind === 'number';

/** The report view's CSV: labels, rows and the totals row, money as plain rupees. */
export function listCsv(report: ListReport): string {
  const cell = (value: ListCell, kind: ListColumn['kind']): CsvValue => (kind === 'money' && typeof value === 'number' ? minorToPlain(value) : value);
  const row = (values: Record<string, ListCell>) => report.columns.map((c) => cell(values[c.key], c.kind));
  const rows = report.rows.map(row);
  if (report.totals) rows.push(row(report.totals));
  return csvText(
    report.columns.map((c) => c.label),
    rows,
  );
}

export function listFileName(report: ListReport): string {
  const title = report.title.replace(/[^A-Za-z0-9]+/g, '-');
  const subtitle = report.subtitle.replace(/[^A-Za-z0-9-]+/g, '_');
  return `Tavolen ${title} ${subtitle}.csv`;
}

/** A table as the summary and delivery exports write it: its title, then its labels and rows. */
export interface CsvTable {
  title: string;
  header: string[];
  rows: CsvValue[][];
}

export function tablesCsv(tables: CsvTable[]): string {
  return tables.map((t) => `${t.title}\r\n${csvText(t.header, t.rows)}`).join('\r\n');
}

export function summaryFileName(tabLabel: string, from: string, to: string): string {
  return `Tavolen ${tabLabel.replace(/[^A-Za-z]+/g, '-')} ${from} to ${to}.csv`;
}

export const deliveryFileName = (from: string, to: string) => `Tavolen Delivery ${from} to ${to}.csv`;
