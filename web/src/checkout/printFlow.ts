import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import type { PrintOptions, PrintPlace } from '../printing/chain';
import { staleOf } from './staleQr';
import { isOpenUpi } from './upiRules';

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
  /** Makes a QR for the whole due; null while no new QR may be made. */
  newUpi: ((billId: string) => Promise<UpiRequest>) | null;
}

/**
 * Print bill: an unpaid bill with something due carries a UPI QR when the
 * own QR is on or one is open (a fresh one for the whole due unless a usable
 * one exists: open, not expired, asking no more than is due; gateway QRs are
 * taken as they are). Answers "printed", or the UPI request to print the
 * receipt in the page with when no printer is chosen.
 */
export async function printBillFlow(input: PrintBillInput): Promise<{ printed: true; place: PrintPlace; upi: UpiRequest | null } | { printed: false; upi: UpiRequest | null }> {
  const { bill, printer } = input;
  let upi: UpiRequest | null = null;
  if (bill.status === 'unpaid' && bill.dueMinor > 0 && (input.upiQr || input.open)) {
    try {
      upi = input.open ?? (await input.loadUpi(bill.id).catch(() => null));
      // A QR asking more than is due is never printed, even while its cancel has not gone through.
      const unusable = !upi || !isOpenUpi(upi) || upi.status === 'expired' || staleOf(bill, upi) !== null;
      if (!upi?.provider && unusable) upi = input.newUpi ? await input.newUpi(bill.id) : null;
    } catch {
      upi = null;
    }
  }
  const place = await printer.printBill(bill.id, { ...(upi ? { upiRequestId: upi.id } : {}), reprint: false });
  return place ? { printed: true, place, upi } : { printed: false, upi };
}
