import type { ShopOrder } from '../api/contract/shop';
import type { TableQrOrder } from '../api/contract/qr';
import { formatMoney } from '../ui/money';

export type QrRow =
  | { key: string; kind: 'table'; status: string; created: string; table: TableQrOrder }
  | { key: string; kind: 'delivery' | 'takeaway'; status: string; created: string; web: ShopOrder };

/** Parsed to an instant: texts with different offsets compare by time, not by their letters. */
const instant = (text: string) => {
  const t = Date.parse(text);
  return Number.isNaN(t) ? 0 : t;
};

/** Waiting rows first, oldest first; then the rest, newest first. */
export function qrRows(table: readonly TableQrOrder[], web: readonly ShopOrder[]): QrRow[] {
  const rows: QrRow[] = [
    ...table.map((o): QrRow => ({ key: `t-${o.id}`, kind: 'table', status: o.status, created: o.createdAt, table: o })),
    ...web.map((o): QrRow => ({ key: `w-${o.id}`, kind: o.orderType === 'delivery' ? 'delivery' : 'takeaway', status: o.status, created: o.createdAt, web: o })),
  ];
  const waiting = rows.filter((r) => r.status === 'received').sort((a, b) => instant(a.created) - instant(b.created));
  const rest = rows.filter((r) => r.status !== 'received').sort((a, b) => instant(b.created) - instant(a.created));
  return [...waiting, ...rest];
}

const sameLocalDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
const GONE = new Set(['rejected', 'cancelled', 'expired']);

const isPaid = (r: QrRow) => (r.kind === 'table' ? r.table.paymentStatus === 'paid' : r.web.paymentStatus === 'collected' || r.web.paymentStatus === 'paid');
const totalOf = (r: QrRow) => (r.kind === 'table' ? r.table.totalMinor : r.web.totalMinor);

export interface QrToday {
  count: number;
  total: string;
  table: number;
  delivery: number;
  takeaway: number;
  paid: number;
  paidTotal: string;
  open: number;
}

/** Today's QR orders by the local calendar, leaving out those that never went ahead; null when there are none. */
export function qrToday(rows: readonly QrRow[], now: Date): QrToday | null {
  const today = rows.filter((r) => !GONE.has(r.status) && sameLocalDay(new Date(r.created), now));
  if (today.length === 0) return null;
  const paid = today.filter(isPaid);
  const sum = (list: QrRow[]) => formatMoney(list.reduce((n, r) => n + totalOf(r), 0));
  return {
    count: today.length,
    total: sum(today),
    table: today.filter((r) => r.kind === 'table').length,
    delivery: today.filter((r) => r.kind === 'delivery').length,
    takeaway: today.filter((r) => r.kind === 'takeaway').length,
    paid: paid.length,
    paidTotal: sum(paid),
    open: today.filter((r) => r.status !== 'completed').length,
  };
}

/** The payment pill of a table QR order: words and colour family. */
export function qrPay(o: Pick<TableQrOrder, 'paymentStatus' | 'payment'>): { text: string; tone: 'paid' | 'pending' | 'failed' | 'none' } {
  switch (o.paymentStatus) {
    case 'paid':
      return { text: 'Paid', tone: 'paid' };
    case 'pending':
      return { text: `Paying${o.payment ? ` · ${o.payment.provider}` : ''}`, tone: 'pending' };
    case 'failed':
      return { text: 'Payment failed', tone: 'failed' };
    case 'expired':
      return { text: 'Payment expired', tone: 'failed' };
    default:
      return { text: 'Unpaid', tone: 'none' };
  }
}

/** The payment word on a table QR card: nothing while unpaid. */
const PAY_WORDS: Record<string, string> = { paid: 'Paid', pending: 'Paying', failed: 'Payment failed', expired: 'Payment expired' };
export const qrPayWord = (status: string) => (Object.hasOwn(PAY_WORDS, status) ? PAY_WORDS[status] : '');

export function tableBillText(bill: TableQrOrder['bill']): string {
  const state =
    bill.state === 'none'
      ? 'not asked for yet'
      : bill.state === 'requested'
        ? 'asked for — make it from the table’s order'
        : bill.state === 'ready'
          ? `made, ${formatMoney(bill.dueMinor)} due (the guest can pay it online)`
          : 'paid';
  return `${state}${bill.note ? ` — ${bill.note}` : ''}`;
}

export const itemCount = (items: readonly { quantity: number }[]) => items.reduce((n, l) => n + l.quantity, 0);
