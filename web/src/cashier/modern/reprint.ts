import { errorText } from '../../api/client';
import { printBill as chainPrintBill, printPress, sentNote, type PrintPlace } from '../../printing/chain';
import type { Toast } from './useToast';

/** The printing chain's bill print: where it went, false when no bill printer is chosen; failures raise. */
export type PrintBill = (billId: string, options: { reprint: boolean }) => Promise<PrintPlace | false>;

/** The table action bar's print: the bill again, and what the toast says; null when the cashier chose not to print. */
export async function reprintBill(
  bill: { id: string; invoiceNumber: string },
  printBill: PrintBill = chainPrintBill,
): Promise<Pick<Toast, 'text' | 'kind'> | null> {
  if (!(await printPress('bill', bill.id))) return null;
  try {
    const place = await printBill(bill.id, { reprint: true });
    return place
      ? { text: sentNote(`Bill ${bill.invoiceNumber}`, place), kind: 'ok' }
      : { text: 'No bill printer is chosen yet (Admin Control → Printers).', kind: 'error' };
  } catch (failure) {
    return { text: errorText(failure), kind: 'error' };
  }
}
