import { printBill, printKot } from '../printing/chain';
import type { BillPrinter } from './printFlow';

/** The bill-printing chain the checkout prints through. */
export const billPrinter: BillPrinter = { printBill, printKot };

export const NO_PRINTER_FOR_KOT = 'No bill printer is chosen yet. On the main PC open Admin Control → Settings → Payment methods → Bill printer.';
