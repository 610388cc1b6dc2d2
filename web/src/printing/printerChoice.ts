import type { LocalPrinter, PrinterKind } from '../api/kesta';
import type { MyBillPrinter } from '../api/contract/bills';

export const PRINTER_KINDS: readonly { kind: PrinterKind; label: string }[] = [
  { kind: 'thermal', label: 'Thermal receipt printer (default)' },
  { kind: 'normal', label: 'Normal printer (A4 / inkjet / laser) — receipt size' },
  { kind: 'escpos', label: 'Thermal — direct ESC/POS (without the PC printer settings)' },
];

const CONNECTION_LABELS: Record<string, string> = { usb: 'USB', network: 'network', serial: 'serial', parallel: 'parallel' };

export function printerOptionLabel(printer: LocalPrinter): string {
  const connection = CONNECTION_LABELS[printer.connection];
  return connection ? `${printer.name} (${connection})` : printer.name;
}

/** The wished printer when it is attached; else the first USB one, the default one, the first one, or none. */
export function pickPrinter(printers: readonly LocalPrinter[], wished: string): string {
  if (wished && printers.some((p) => p.name === wished)) return wished;
  const pick = printers.find((p) => p.connection === 'usb') ?? printers.find((p) => p.isDefault) ?? printers[0];
  return pick?.name ?? '';
}

/** What the main PC says about the printer it uses for this PC's bills. */
export function mainPrinterHint(answer: MyBillPrinter | null): string {
  if (!answer) return 'The main PC did not say which printer it uses. It may need the latest Tavolen.';
  const name = answer.printerName ?? '';
  switch (answer.source) {
    case 'none':
      return 'No bill printer is chosen on the main PC yet. Ask the owner to choose one in Admin Control → Settings → Payment methods → Bill printer.';
    case 'device':
      return `${name}: the owner chose this printer for this PC (Admin Control → Devices).`;
    case 'counter':
      return `${name}: the printer of the cash counter "${answer.counterName ?? ''}".`;
    default:
      return `${name}: the bill printer the owner chose on the main PC, used by all PCs.`;
  }
}

/** The valid list of an answer that may hold anything (the relay passes the helper's list through as it is). */
export function printerList(value: unknown): LocalPrinter[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (p): p is LocalPrinter => typeof p === 'object' && p !== null && typeof (p as LocalPrinter).name === 'string' && (p as LocalPrinter).name !== '',
  ).map((p) => ({ ...p, connection: typeof p.connection === 'string' ? p.connection : 'other', isDefault: p.isDefault === true }));
}
