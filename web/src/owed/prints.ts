/**
 * A print whose answer was lost: the ticket may have come out. Kept in the
 * station's record so that the next press of that print asks first also
 * after a reload or a restart, and a bill then goes as a duplicate. It ends
 * with the next print of it that is answered.
 */
import type { Who } from './entries';

export type PrintKind = 'bill' | 'kot';

export interface PrintEntry {
  id: string;
  kind: 'print';
  print: PrintKind;
  billId: string;
  by: Who;
  at: string;
}

export const printEntryId = (kind: PrintKind, billId: string) => `print:${kind}:${billId}`;

export function isPrintEntry(value: unknown): value is PrintEntry {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as Partial<PrintEntry>;
  return (
    e.kind === 'print' &&
    typeof e.id === 'string' &&
    (e.print === 'bill' || e.print === 'kot') &&
    typeof e.billId === 'string' &&
    typeof e.by === 'object' &&
    e.by !== null &&
    typeof e.by.id === 'string'
  );
}
