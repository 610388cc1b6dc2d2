import { errorText } from '../../api/client';
import type { Toast } from './useToast';

/** The printing chain's bill print: true when printed, false when no bill printer is chosen; failures raise. */
export type PrintBill = (billId: string, options: { reprint: boolean }) => Promise<boolean>;

/**
 * The table action bar's print: the bill again, and what the toast says.
 * Without a printing chain (not built yet) it says that instead.
 */
export async function reprintBill(bill: { id: string; invoiceNumber: string }, printBill: PrintBill | null): Promise<Pick<Toast, 'text' | 'kind'>> {
  if (!printBill) return { text: 'Printing bills from this station is not built yet.', kind: 'error' };
  try {
    return (await printBill(bill.id, { reprint: true }))
      ? { text: `Bill ${bill.invoiceNumber} sent to the printer.`, kind: 'ok' }
      : { text: 'No bill printer is chosen yet (Admin Control → Printers).', kind: 'error' };
  } catch (failure) {
    return { text: errorText(failure), kind: 'error' };
  }
}
