import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import type { PrintOptions, PrintPlace } from '../printing/chain';
import { receiptQr } from './receiptQr';

/** What the checkout's printing uses: the bill-printing chain and the page printing of a receipt. */
export interface BillPrinter {
  /** Where it was sent; false when no bill printer is chosen. */
  printBill: (billId: string, options: PrintOptions) => Promise<PrintPlace | false>;
  printKot: (billId: string) => Promise<PrintPlace | false>;
}

export interface PrintBillInput {
  bill: Pick<Bill, 'id' | 'status' | 'dueMinor'>;
  upiQr: boolean;
  /** The QR request open on the payment form, if any. */
  open: UpiRequest | null;
  printer: BillPrinter;
  loadUpi: (billId: string) => Promise<UpiRequest | null>;
  newUpi: (billId: string, dueMinor: number) => Promise<UpiRequest>;
  /** Printed again after a print whose answer was lost: the copy says it is a duplicate. */
  reprint?: boolean;
}

/**
 * Print bill: an unpaid bill with something due carries a UPI QR when the
 * own QR is on or one is open: the open one when it is usable (not expired,
 * asking no more than is due; a gateway's as long as it asks no more), else a
 * fresh one for the whole due. A QR the customer says they paid is never
 * replaced, since a new one would cancel it: asking more than is due, the bill
 * goes without a QR. Answers "printed", or the UPI request to print the
 * receipt in the page with when no printer is chosen.
 */
export async function printBillFlow(input: PrintBillInput): Promise<{ printed: true; place: PrintPlace; upi: UpiRequest | null } | { printed: false; upi: UpiRequest | null }> {
  const { bill, printer } = input;
  let upi: UpiRequest | null = null;
  if (bill.status === 'unpaid' && bill.dueMinor > 0 && (input.upiQr || input.open)) {
    try {
      const latest = input.open ?? (await input.loadUpi(bill.id).catch(() => null));
      // A QR asking more than is due is never printed, even while its cancel has not gone through.
      const usable = receiptQr(bill, latest);
      if (usable && (usable.provider || usable.status !== 'expired')) upi = usable;
      else if (!latest?.provider && latest?.status !== 'claimed') upi = await input.newUpi(bill.id, bill.dueMinor);
    } catch {
      upi = null;
    }
  }
  const place = await printer.printBill(bill.id, { ...(upi ? { upiRequestId: upi.id } : {}), reprint: input.reprint === true });
  return place ? { printed: true, place, upi } : { printed: false, upi };
}
