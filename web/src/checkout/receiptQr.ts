/** Which UPI QR a receipt may carry, on screen and on paper. */
import type { UpiRequest } from '../api/contract/upi';
import { dueFor, type BillFigures } from './staleQr';
import { isOpenUpi } from './upiRules';

/**
 * The QR itself when a customer may pay it off the receipt: open, on an
 * unpaid bill, asking no more than is due. One asking more stays off the
 * receipt whatever its state, a QR the customer says they paid included: its
 * excess is what the cashier gives back, not what a receipt asks for.
 */
export function receiptQr(bill: BillFigures, q: UpiRequest | null): UpiRequest | null {
  if (!q || bill.status !== 'unpaid' || !isOpenUpi(q)) return null;
  return q.amountMinor <= dueFor(bill, q) ? q : null;
}
