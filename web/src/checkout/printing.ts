import type { BillPrinter } from './printFlow';

/**
 * The bill-printing chain the checkout prints through. Until it is built the
 * print buttons say so instead of pretending to print.
 */
export const billPrinter: BillPrinter | null = null;

export const PRINTING_NOT_BUILT = 'Printing is not built yet.';

export const NO_PRINTER_FOR_KOT = 'No bill printer is chosen yet. On the main PC open Admin Control → Settings → Payment methods → Bill printer.';
