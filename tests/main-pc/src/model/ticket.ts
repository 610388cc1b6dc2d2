/**
 * Bills and kitchen tickets as ticket text with the print helper's line
 * markup: a line may start with GS (0x1D), a code and a colon: B bold, I
 * large, F fitted, QR a QR code. The first two lines print as titles unless
 * they carry a marker, so both tickets start with marker lines.
 */
import type { Bill } from '../../../../web/src/api/contract/index.ts';
import { isHeld, isLive, type LineRecord, type OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

export const GS = '\x1d';
export const TIME_ZONE = 'Asia/Kolkata';

const amount = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
export const money = (minor: number) => (minor < 0 ? '-' : '') + amount.format(Math.abs(minor) / 100);

const when = new Intl.DateTimeFormat('en-IN', { timeZone: TIME_ZONE, day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: false });
export const dateTime = (iso: string) => when.format(new Date(iso));

const width = (text: string) => [...text].length;
const cut = (text: string, n: number) => [...text].slice(0, Math.max(0, n)).join('');

/** Left and right parts at the two ends of a line; a right part that does not fit goes on its own line. */
export function row(left: string, right: string, columns: number): string[] {
  const gap = columns - width(left) - width(right);
  if (gap >= 1) return [left + ' '.repeat(gap) + right];
  return [cut(left, columns), ' '.repeat(Math.max(0, columns - width(right))) + right];
}

/** Words wrapped to the column count (a word longer than a line is cut). */
export function wrap(text: string, columns: number, indent = ''): string[] {
  const lines: string[] = [];
  let current = '';
  for (const word of text.split(/\s+/).filter(Boolean)) {
    const next = current ? `${current} ${word}` : indent + word;
    if (width(next) <= columns) current = next;
    else {
      if (current) lines.push(current);
      current = cut(indent + word, columns);
    }
  }
  if (current) lines.push(current);
  return lines;
}

const rule = (columns: number) => '-'.repeat(columns);
const center = (text: string, columns: number) => ' '.repeat(Math.max(0, Math.floor((columns - width(text)) / 2))) + text;
const TYPE_NAMES: Record<string, string> = { dine_in: 'Dine-in', takeaway: 'Takeaway', delivery: 'Delivery' };

export interface BillTextOptions {
  columns: number;
  duplicate: boolean;
  /** A UPI payment link to print as a QR code on an unpaid bill. */
  upi?: { uri: string; amountMinor: number; payee: string; via: boolean; reference: string };
}

export function billText(bill: Bill, options: BillTextOptions): string {
  const n = Math.max(24, Math.min(options.columns, 64));
  const out: string[] = [];
  const r = bill.receipt;
  // Marker lines first, so that no line prints as a title: the name fitted to the paper, then the invoice title.
  out.push(`${GS}F:${r.restaurantName}`);
  const prefix = bill.status === 'void' ? (bill.cancelledAt ? 'CANCELLED - ' : 'VOID - ') : '';
  out.push(`${GS}B:${center(`${prefix}TAX INVOICE${options.duplicate ? ' (DUPLICATE)' : ''}`, n)}`);
  if (r.address) out.push(...wrap(r.address, n).map((l) => center(l, n)));
  if (r.phone) out.push(center(`Ph: ${r.phone}`, n));
  if (r.gstin) out.push(center(`GSTIN: ${r.gstin}`, n));
  out.push(...row(`Bill: ${bill.invoiceNumber}`, bill.billNo !== null ? `No. ${bill.billNo}` : '', n));
  out.push(...row(dateTime(bill.createdAt), `${TYPE_NAMES[bill.orderType] ?? bill.orderType}${bill.tableName ? ` · ${bill.tableName}` : ''}`, n));
  out.push(...row(`Order #${bill.orderNumber}`, `Cashier: ${bill.createdByName}`, n));
  if (bill.platformRef) out.push(`${GS}B:${bill.platformRef}`);
  if (bill.mergedFrom?.length) out.push(...wrap(`Merged: ${bill.mergedFrom.map((m) => `${m.tableName ?? ''} (${m.invoiceNumber})`).join(', ')}`, n));
  if (bill.priceTypeName) out.push(`Rate: ${bill.priceTypeName}`);
  if (bill.customerName) out.push(...wrap(`${bill.customerName}${bill.customerPhone ? ` · ${bill.customerPhone}` : ''}`, n));
  out.push(rule(n));
  const numbers = (qty: string, rate: string, amt: string) => `${qty.padStart(4)}${rate.padStart(10)}${amt.padStart(11)}`;
  out.push(...row('Item', numbers('Qty', 'Rate', 'Amt').trimStart(), n));
  for (const line of bill.lines) {
    out.push(...wrap(`${line.itemName}${line.variantName ? ` (${line.variantName})` : ''}`, n));
    if (line.modifiers.length) out.push(...wrap(`+ ${line.modifiers.join(', ')}`, n, '  '));
    out.push(...row('', numbers(String(line.quantity), money(line.unitPriceMinor), money(line.lineTotalMinor)), n));
  }
  out.push(rule(n));
  out.push(...row('Subtotal', money(bill.subtotalMinor), n));
  if (bill.discountMinor > 0) out.push(...row(`Discount${bill.voucherCode ? ` (${bill.voucherCode})` : ''}`, `-${money(bill.discountMinor)}`, n));
  if (bill.serviceChargeMinor > 0) out.push(...row('Service charge', money(bill.serviceChargeMinor), n));
  for (const tax of bill.taxLines) {
    if (tax.cgstMinor + tax.sgstMinor <= 0) continue;
    const half = `${tax.rateBp / 200}%`;
    out.push(...row(`CGST @ ${half}`, money(tax.cgstMinor), n));
    out.push(...row(`SGST @ ${half}`, money(tax.sgstMinor), n));
  }
  if (bill.pricesIncludeTax) out.push('Prices include GST.');
  if (bill.roundOffMinor !== 0) out.push(...row('Round off', money(bill.roundOffMinor), n));
  out.push(`${GS}F:TOTAL Rs ${money(bill.totalMinor)}`);
  const payments = bill.payments.filter((p) => p.kind === 'payment');
  if (payments.length) {
    out.push(rule(n));
    for (const p of payments) out.push(...row(`${p.methodName}${p.reference ? ` (${p.reference})` : ''}`, money(p.tenderedMinor ?? p.amountMinor), n));
    const change = payments.reduce((a, p) => a + (p.tenderedMinor !== null ? p.tenderedMinor - p.amountMinor : 0), 0);
    if (change > 0) out.push(...row('Change', money(change), n));
  }
  for (const p of bill.payments.filter((x) => x.kind === 'refund')) out.push(...row(`Refund (${p.methodName})`, `-${money(p.amountMinor)}`, n));
  if (bill.status === 'unpaid' && bill.paidMinor === 0) out.push(center('Not paid yet', n));
  if (options.upi && bill.status === 'unpaid') {
    out.push(rule(n));
    out.push(...wrap('Scan this QR code to pay with any UPI app:', n));
    out.push(`${GS}QR:${options.upi.uri}`);
    out.push(...wrap(`${money(options.upi.amountMinor)} ${options.upi.via ? 'via' : 'to'} ${options.upi.payee}`, n).map((l) => center(l, n)));
    out.push(center(`Ref ${options.upi.reference}`, n));
  }
  out.push(rule(n));
  out.push(...wrap(r.footer, n).map((l) => center(l, n)));
  return `${out.join('\n')}\n`;
}

/** A kitchen order ticket: what to make (nothing on hold), large enough to read across a kitchen. */
export function kotText(r: Restaurant, order: OrderRecord, lines: LineRecord[], title: string): string {
  const n = 32;
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
  const place = table ? `Table ${table.name}` : order.platformOrderNo ? `${order.platformName ?? order.source} #${order.platformOrderNo}` : (order.customerName ?? TYPE_NAMES[order.orderType]);
  const out: string[] = [`${GS}F:${title}`, `${GS}B:${place} · ${TYPE_NAMES[order.orderType]}`];
  out.push(`Order #${order.orderNumber}${order.guests ? ` · ${order.guests} guests` : ''}`);
  out.push(dateTime(r.clock.iso()));
  out.push(rule(n));
  for (const line of lines.filter((l) => isLive(l) && !isHeld(l))) {
    out.push(`${GS}B:${line.quantity} x ${line.itemName}${line.variantName ? ` (${line.variantName})` : ''}`);
    if (line.modifiers.length) out.push(...wrap(`+ ${line.modifiers.map((m) => m.name).join(', ')}`, n, '  '));
    if (line.notes) out.push(...wrap(`"${line.notes}"`, n, '  '));
  }
  if (order.notes) {
    out.push(rule(n));
    out.push(...wrap(`Note: ${order.notes}`, n));
  }
  return `${out.join('\n')}\n`;
}
