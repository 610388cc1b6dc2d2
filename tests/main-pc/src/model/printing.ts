import type { MyBillPrinter } from '../../../../web/src/api/contract/index.ts';
import { VALIDATION_MESSAGE } from '../body.ts';
import { fail } from '../errors.ts';
import type { BillRecord } from './bills.ts';
import type { Restaurant } from './restaurant.ts';
import { expireIfDue, gatewayView, OPEN_GATEWAY, OPEN_UPI, upiView } from './upi.ts';

/** Where the owner sends the bills of the PCs (besides the restaurant's one bill printer). */
export interface BillPrinterSetup {
  /** A printer chosen for one PC (Admin Control → Devices), by device id. */
  byDevice: Map<string, string>;
  /** Cash counters: their printer serves the PCs at the counter. */
  counters: { name: string; printerName: string; deviceIds: string[] }[];
}

export const emptyPrinterSetup = (): BillPrinterSetup => ({ byDevice: new Map(), counters: [] });

/**
 * What was printed and where: on the main PC's printer, on a station's own
 * printer (the main PC only made the text) or in a station's page (a reprint
 * counted, the receipt laid out by the page).
 */
export interface PrintJobRecord {
  at: string;
  kind: 'bill' | 'kot';
  billId: string;
  place: 'main' | 'station' | 'page';
  /** The main PC's printer that printed it; null for a station's printing. */
  printer: string | null;
  deviceId: string | null;
  reprint: boolean;
  upiRequestId: string | null;
  /** The column count a station asked the text for. */
  columns: number | null;
  byId: string;
}

export const NO_BILL_PRINTER = 'No bill printer is chosen yet. On the main PC open Admin Control → Settings → Payment methods → Bill printer.';

/** The printer the main PC uses for a PC's bills: the PC's own choice, its counter's, else the restaurant's. */
export function printerFor(r: Restaurant, deviceId: string | null): MyBillPrinter {
  const own = deviceId ? r.printerSetup.byDevice.get(deviceId) : undefined;
  if (own) return { source: 'device', printerName: own, counterName: null };
  const counter = deviceId ? r.printerSetup.counters.find((c) => c.deviceIds.includes(deviceId)) : undefined;
  if (counter) return { source: 'counter', printerName: counter.printerName, counterName: counter.name };
  if (r.billing.billPrinter) return { source: 'settings', printerName: r.billing.billPrinter, counterName: null };
  return { source: 'none', printerName: null, counterName: null };
}

export function requirePrinter(r: Restaurant, deviceId: string | null): string {
  return printerFor(r, deviceId).printerName ?? fail(409, 'BILL_PRINTER_NOT_SET', NO_BILL_PRINTER);
}

/** The QR a bill prints for its open UPI request or gateway payment; only an unpaid bill carries one. */
export interface TicketQr {
  uri: string;
  amountMinor: number;
  /** The VPA paid to, or the gateway's name. */
  payee: string;
  via: boolean;
  reference: string;
}

const QR_CLOSED = 'This QR is closed. Make a new one and print again.';

/** A QR of another bill, or a closed one, is never printed: a guest could pay the wrong bill. */
export function ticketQr(r: Restaurant, bill: BillRecord, requestId: string | null): TicketQr | undefined {
  if (!requestId || bill.status !== 'unpaid') return undefined;
  const own = r.upiRequests.find((q) => q.id === requestId && q.billId === bill.id);
  if (own) {
    expireIfDue(r, own);
    if (!OPEN_UPI.includes(own.status)) fail(409, 'UPI_CHANGED', QR_CLOSED);
    const view = upiView(r, own);
    return { uri: view.uri, amountMinor: view.amountMinor, payee: view.vpa, via: false, reference: view.reference };
  }
  const gateway = r.gatewayPayments.find((p) => p.id === requestId && p.billId === bill.id);
  if (gateway) {
    if (!OPEN_GATEWAY.includes(gateway.status)) fail(409, 'UPI_CHANGED', QR_CLOSED);
    const view = gatewayView(r, gateway);
    return { uri: view.qrData, amountMinor: view.amountMinor, payee: view.providerLabel, via: true, reference: view.orderId };
  }
  return fail(422, 'VALIDATION_FAILED', VALIDATION_MESSAGE, { upiRequestId: 'No QR of this bill has this id.' });
}
