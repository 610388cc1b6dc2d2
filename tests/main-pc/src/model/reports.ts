import type {
  BillExceptionRow,
  CancelledItemRow,
  DaySalesRow,
  GstRow,
  ItemSalesRow,
  ListColumn,
  ListReport,
  ListReportKind,
  NamedSalesRow,
  PaymentMethodRow,
  PosSummary,
} from '../../../../web/src/api/contract/index.ts';
import type { BillRecord, PaymentRecord } from './bills.ts';
import { businessDate, hourOf } from './businessDay.ts';
import { allocate, percentOf, roundHalfUp } from './money.ts';
import { lineTotal, type LineRecord, type OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

export interface Range {
  from: string;
  to: string;
}

const inRange = (date: string, range: Range) => date >= range.from && date <= range.to;
const byDate = (a: { businessDate: string }, b: { businessDate: string }) => a.businessDate.localeCompare(b.businessDate);

export const staffName = (r: Restaurant, id: string | null | undefined) => (id ? (r.staff.find((s) => s.id === id)?.fullName ?? '') : '');

/** A bill with its order, the business date it counts for, and whether the list reports' waiter filter keeps it. */
interface BillFact {
  bill: BillRecord;
  order: OrderRecord;
  date: string;
}

/** Bills made in the range; voided ones only when asked. */
function billsIn(r: Restaurant, range: Range, { voided = false, waiterId = null as string | null } = {}): BillFact[] {
  const facts: BillFact[] = [];
  for (const bill of r.bills.values()) {
    if ((bill.status === 'void') !== voided) continue;
    const order = r.orders.get(bill.orderId);
    if (!order) continue;
    if (waiterId && order.createdById !== waiterId) continue;
    const at = voided ? (bill.voidedAt ?? bill.createdAt) : bill.createdAt;
    const date = businessDate(at);
    if (inRange(date, range)) facts.push({ bill, order, date });
  }
  return facts.sort((a, b) => a.bill.createdAt - b.bill.createdAt);
}

/** Payments and refunds (not tips) taken in the range. */
function paymentsIn(r: Restaurant, range: Range): PaymentRecord[] {
  return [...r.bills.values()].flatMap((b) => b.payments).filter((p) => p.kind !== 'tip' && inRange(businessDate(p.at), range));
}

/** What each GST rate of a bill was charged on, worked out the way the bill's totals were. */
function taxableByRate(r: Restaurant, bill: BillRecord): Map<number, number> {
  const shares = allocate(bill.totals.discountMinor, bill.lines.map((l) => l.amountMinor));
  const base = new Map<number, number>();
  bill.lines.forEach((l, i) => {
    if (l.taxRateBp <= 0) return;
    const net = l.amountMinor - shares[i];
    const service = bill.serviceCharge ? percentOf(net, l.serviceChargeBp) : 0;
    base.set(l.taxRateBp, (base.get(l.taxRateBp) ?? 0) + net + service);
  });
  if (r.billing.pricesIncludeTax) {
    for (const [rate, amount] of base) base.set(rate, roundHalfUp((amount * 10000) / (10000 + rate)));
  }
  return base;
}

/** What a bill's GST was charged on: the amount after discount with the service charge, tax taken out. */
const taxableOf = (r: Restaurant, bill: BillRecord) => {
  const t = bill.totals;
  return t.subtotalMinor - t.discountMinor + t.serviceChargeMinor - (r.billing.pricesIncludeTax ? t.taxMinor : 0);
};

function grouped<T>(rows: Iterable<T>, key: (row: T) => string, amount: (row: T) => number, count: (row: T) => number = () => 1): NamedSalesRow[] {
  const groups = new Map<string, NamedSalesRow>();
  for (const row of rows) {
    const name = key(row);
    const entry = groups.get(name) ?? { name, count: 0, amountMinor: 0 };
    entry.count += count(row);
    entry.amountMinor += amount(row);
    groups.set(name, entry);
  }
  return [...groups.values()];
}

const categoryName = (r: Restaurant, itemName: string) => {
  const item = r.menu.items.find((i) => i.name === itemName);
  return r.menu.categories.find((c) => c.id === item?.categoryId)?.name ?? '';
};

const hourName = (hour: number) => `${String(hour).padStart(2, '0')}:00–${String((hour + 1) % 24).padStart(2, '0')}:00`;

/** A dish taken off an order, with the day it was taken off. */
interface CancelledFact {
  order: OrderRecord;
  line: LineRecord;
  date: string;
  wasSent: boolean;
}

function cancelledIn(r: Restaurant, range: Range, waiterId: string | null = null): CancelledFact[] {
  const facts: CancelledFact[] = [];
  for (const order of r.orders.values()) {
    if (waiterId && order.createdById !== waiterId) continue;
    for (const line of order.lines) {
      if (line.status !== 'cancelled') continue;
      const date = businessDate(line.statusAt);
      if (!inRange(date, range)) continue;
      const sentIds = new Set([line.id, line.groupId].filter((id): id is string => !!id));
      const wasSent = r.tickets.some((t) => t.orderId === order.id && t.lineIds.some((id) => sentIds.has(id)));
      facts.push({ order, line, date, wasSent });
    }
  }
  return facts.sort((a, b) => a.line.statusAt - b.line.statusAt);
}

const dishName = (line: Pick<LineRecord, 'itemName' | 'variantName'>) => (line.variantName ? `${line.itemName} (${line.variantName})` : line.itemName);

/** The sales summary: every figure of the bills made in the range, all staff. */
export function salesSummary(r: Restaurant, range: Range): PosSummary {
  const bills = billsIn(r, range);
  const payments = paymentsIn(r, range);

  const days = new Map<string, DaySalesRow>();
  const day = (date: string) => {
    const row = days.get(date) ?? { businessDate: date, bills: 0, guests: 0, grossMinor: 0, discountMinor: 0, taxableMinor: 0, gstMinor: 0, totalMinor: 0, refundsMinor: 0 };
    days.set(date, row);
    return row;
  };
  for (const { bill, order, date } of bills) {
    const row = day(date);
    const t = bill.totals;
    row.bills += 1;
    row.guests += order.guests ?? 0;
    row.grossMinor += t.subtotalMinor;
    row.discountMinor += t.discountMinor;
    row.taxableMinor += taxableOf(r, bill);
    row.gstMinor += t.taxMinor;
    row.totalMinor += t.totalMinor;
  }
  for (const p of payments) if (p.kind === 'refund') day(businessDate(p.at)).refundsMinor += p.amountMinor;

  const items = new Map<string, ItemSalesRow>();
  for (const { bill } of bills) {
    for (const line of bill.lines) {
      const key = `${line.itemName}|${line.variantName ?? ''}`;
      const row = items.get(key) ?? { itemName: line.itemName, variantName: line.variantName, categoryName: categoryName(r, line.itemName), quantity: 0, amountMinor: 0 };
      row.quantity += line.quantity;
      row.amountMinor += line.amountMinor;
      items.set(key, row);
    }
  }
  const lines = bills.flatMap(({ bill }) => bill.lines);
  const hours = new Map<number, NamedSalesRow>();
  for (const { bill } of bills) {
    const hour = hourOf(bill.createdAt);
    const row = hours.get(hour) ?? { name: hourName(hour), count: 0, amountMinor: 0 };
    row.count += 1;
    row.amountMinor += bill.totals.totalMinor;
    hours.set(hour, row);
  }
  const total = (f: BillFact) => f.bill.totals.totalMinor;

  const methods = new Map<string, PaymentMethodRow>();
  for (const p of payments) {
    const row = methods.get(p.methodName) ?? { methodName: p.methodName, count: 0, paymentsMinor: 0, refundsMinor: 0 };
    if (p.kind === 'payment') {
      row.count += 1;
      row.paymentsMinor += p.amountMinor;
    } else {
      row.refundsMinor += p.amountMinor;
    }
    methods.set(p.methodName, row);
  }

  const gst = new Map<string, GstRow>();
  for (const { bill, date } of bills) {
    const bases = taxableByRate(r, bill);
    for (const share of bill.totals.taxLines) {
      const key = `${date}|${share.rateBp}`;
      const row = gst.get(key) ?? { businessDate: date, rateBp: share.rateBp, invoices: 0, taxableMinor: 0, cgstMinor: 0, sgstMinor: 0 };
      row.invoices += 1;
      row.taxableMinor += bases.get(share.rateBp) ?? 0;
      row.cgstMinor += share.cgstMinor;
      row.sgstMinor += share.sgstMinor;
      gst.set(key, row);
    }
  }

  return {
    days: [...days.values()].sort(byDate),
    items: [...items.values()].sort((a, b) => b.amountMinor - a.amountMinor || a.itemName.localeCompare(b.itemName)),
    categories: grouped(lines, (l) => categoryName(r, l.itemName), (l) => l.amountMinor, (l) => l.quantity).sort((a, b) => b.amountMinor - a.amountMinor),
    hours: [...hours.entries()].sort(([a], [b]) => a - b).map(([, row]) => row),
    orderTypes: grouped(bills, (f) => f.order.orderType, total),
    priceTypes: grouped(bills, (f) => r.menu.priceTypes.find((p) => p.id === f.order.priceTypeId)?.name ?? 'Standard', total),
    cashiers: grouped(bills, (f) => staffName(r, f.bill.createdById), total),
    waiters: grouped(bills, (f) => staffName(r, f.order.createdById), total),
    payments: [...methods.values()],
    cancellations: cancelledIn(r, range).map(
      ({ order, line, date, wasSent }): CancelledItemRow => ({
        businessDate: date,
        orderNumber: order.orderNumber,
        itemName: dishName(line),
        quantity: line.quantity,
        amountMinor: lineTotal(line),
        wasSent,
        reason: line.cancelReason,
        cancelledBy: staffName(r, line.cancelledById),
        approvedBy: staffName(r, line.cancelApprovedById) || null,
      }),
    ),
    discounts: bills
      .filter((f) => f.bill.totals.discountMinor > 0)
      .map(({ bill, date }): BillExceptionRow => ({ businessDate: date, invoiceNumber: bill.invoiceNumber, amountMinor: bill.totals.discountMinor, detail: bill.voucherCode ? `Voucher ${bill.voucherCode}` : (bill.discountReason ?? ''), by: staffName(r, bill.createdById) })),
    voids: billsIn(r, range, { voided: true }).map(({ bill, date }): BillExceptionRow => ({ businessDate: date, invoiceNumber: bill.invoiceNumber, amountMinor: bill.totals.totalMinor, detail: bill.voidReason ?? '', by: staffName(r, bill.voidedById ?? bill.createdById) })),
    gst: [...gst.values()].sort((a, b) => byDate(a, b) || a.rateBp - b.rateBp),
  };
}

// ---- List reports ----

export const LIST_TITLES: Record<ListReportKind, string> = {
  overall: 'Overall',
  'overall-summary': 'Overall 1',
  takeaway: 'Takeaway Billing',
  delivery: 'Home Delivery Billing',
  express: 'Express Billing',
  kot: 'KOT Billing',
  'cancelled-kots': 'Canceled KOTs',
  'cancelled-items': 'Canceled Items',
  'void-invoices': 'Deleted/Canceled Invoices',
  'nc-bills': 'Non-Chargeable KOT 1',
  'nc-items': 'Non-Chargeable KOT 2',
};

export const isListKind = (kind: string): kind is ListReportKind => Object.hasOwn(LIST_TITLES, kind);

const col = (key: string, label: string, kind: ListColumn['kind'] = 'text'): ListColumn => ({ key, label, kind });
type Row = ListReport['rows'][number];

const TYPE_NAMES: Record<string, string> = { dine_in: 'Dine-in', takeaway: 'Takeaway', delivery: 'Delivery' };

function place(r: Restaurant, order: OrderRecord): string {
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId)?.name : undefined;
  if (order.platformOrderNo) return `${order.platformName ?? order.source} #${order.platformOrderNo}`;
  return table ?? order.customerName ?? '';
}

const methodsOf = (bill: BillRecord) => [...new Set(bill.payments.filter((p) => p.kind === 'payment').map((p) => p.methodName))].join(' + ');

function sums(rows: Row[], keys: string[], first: string): Row {
  const totals: Row = { [first]: 'Total' };
  for (const key of keys) totals[key] = rows.reduce((a, row) => a + (typeof row[key] === 'number' ? (row[key] as number) : 0), 0);
  return totals;
}

/** Metres as the list shows them. */
const distanceText = (m: number | null) => (m === null ? '' : m < 1000 ? `${Math.round(m)} m` : `${(m / 1000).toFixed(1).replace(/\.0$/u, '')} km`);

const isComplimentary = (bill: BillRecord) => bill.totals.subtotalMinor > 0 && bill.totals.totalMinor === 0;

export function listReport(r: Restaurant, kind: ListReportKind, range: Range, waiterId: string | null): ListReport {
  const waiter = waiterId ? staffName(r, waiterId) : '';
  const subtitle = `${range.from === range.to ? range.from : `${range.from} to ${range.to}`}${waiter ? ` · ${waiter}` : ''}`;
  const base = { title: LIST_TITLES[kind], subtitle };
  const bills = () => billsIn(r, range, { waiterId });
  const billRow = ({ bill, order, date }: BillFact): Row => ({ date, invoice: bill.invoiceNumber, order: `#${order.orderNumber}` });

  switch (kind) {
    case 'overall': {
      const rows = bills().map((f) => {
        const rating = r.feedback.filter((x) => x.billId === f.bill.id).at(-1)?.rating ?? null;
        return {
          ...billRow(f),
          type: TYPE_NAMES[f.order.orderType] ?? f.order.orderType,
          place: place(r, f.order),
          waiter: staffName(r, f.order.createdById),
          cashier: staffName(r, f.bill.createdById),
          payment: methodsOf(f.bill),
          amount: f.bill.totals.totalMinor,
          rating,
        };
      });
      return {
        ...base,
        columns: [col('date', 'Date'), col('invoice', 'Invoice'), col('order', 'Order'), col('type', 'Type'), col('place', 'Table / customer'), col('waiter', 'Waiter'), col('cashier', 'Cashier'), col('payment', 'Payment'), col('amount', 'Amount', 'money'), col('rating', 'Rating', 'rating')],
        rows,
        totals: sums(rows, ['amount'], 'date'),
        note: 'Voided bills are listed under Deleted/Canceled Invoices.',
      };
    }
    case 'overall-summary': {
      const days = new Map<string, Row & { bills: number; cash: number; upi: number; card: number; other: number; total: number }>();
      for (const { bill, date } of bills()) {
        const row = days.get(date) ?? { date, bills: 0, cash: 0, upi: 0, card: 0, other: 0, total: 0 };
        row.bills += 1;
        for (const p of bill.payments) {
          if (p.kind !== 'payment') continue;
          const kindOf = r.billing.paymentMethods.find((m) => m.id === p.methodId)?.kind;
          const slot = kindOf === 'cash' || kindOf === 'upi' || kindOf === 'card' ? kindOf : 'other';
          row[slot] += p.amountMinor;
          row.total += p.amountMinor;
        }
        days.set(date, row);
      }
      const rows = [...days.values()].sort((a, b) => String(a.date).localeCompare(String(b.date)));
      return {
        ...base,
        columns: [col('date', 'Date'), col('bills', 'Bills', 'number'), col('cash', 'Cash', 'money'), col('upi', 'UPI', 'money'), col('card', 'Card', 'money'), col('other', 'Other', 'money'), col('total', 'Total', 'money')],
        rows,
        totals: sums(rows, ['bills', 'cash', 'upi', 'card', 'other', 'total'], 'date'),
      };
    }
    case 'takeaway': {
      const rows = bills()
        .filter((f) => f.order.orderType === 'takeaway')
        .map((f) => ({ ...billRow(f), customer: f.order.customerName ?? '', phone: f.order.customerPhone ?? '', payment: methodsOf(f.bill), amount: f.bill.totals.totalMinor }));
      return { ...base, columns: [col('date', 'Date'), col('invoice', 'Invoice'), col('order', 'Order'), col('customer', 'Customer'), col('phone', 'Phone'), col('payment', 'Payment'), col('amount', 'Amount', 'money')], rows, totals: sums(rows, ['amount'], 'date') };
    }
    case 'delivery':
    case 'express': {
      const rows = bills()
        .filter((f) => f.order.orderType === 'delivery' && f.order.source === (kind === 'express' ? 'express' : 'direct'))
        .map((f) => {
          const fee = r.deliveryFees.get(f.order.id);
          return { ...billRow(f), customer: f.order.customerName ?? '', address: f.order.deliveryAddress ?? '', distance: distanceText(fee?.distanceM ?? null), charge: fee?.feeMinor ?? null, amount: f.bill.totals.totalMinor };
        });
      return {
        ...base,
        columns: [col('date', 'Date'), col('invoice', 'Invoice'), col('order', 'Order'), col('customer', 'Customer'), col('address', 'Address'), col('distance', 'Distance'), col('charge', 'Delivery charge', 'money'), col('amount', 'Bill amount', 'money')],
        rows,
        totals: sums(rows, ['charge', 'amount'], 'date'),
        ...(kind === 'express' ? { note: 'Orders from the restaurant’s own app, delivered by its own riders.' } : {}),
      };
    }
    case 'kot':
    case 'cancelled-kots': {
      const rows: Row[] = [];
      for (const ticket of r.tickets) {
        if (ticket.lineIds.length === 0) continue;
        const order = r.orders.get(ticket.orderId);
        if (!order || (waiterId && order.createdById !== waiterId)) continue;
        const date = businessDate(ticket.createdAt);
        if (!inRange(date, range)) continue;
        const lines = ticket.lineIds.map((id) => order.lines.find((l) => l.id === id)).filter((l): l is LineRecord => !!l);
        const allCancelled = lines.length > 0 && lines.every((l) => l.status === 'cancelled');
        const bill = order.billId ? r.bills.get(order.billId) : undefined;
        const common = { date, kot: ticket.ticketNumber, order: `#${order.orderNumber}`, place: place(r, order), by: staffName(r, ticket.createdById) };
        if (kind === 'kot') {
          rows.push({ ...common, items: lines.reduce((a, l) => a + l.quantity, 0), invoice: allCancelled ? 'Cancelled' : (bill?.invoiceNumber ?? '') });
        } else if (allCancelled) {
          rows.push({ ...common, items: lines.map((l) => `${l.quantity} × ${dishName(l)}`).join(', '), reason: lines[0].cancelReason, amount: lines.reduce((a, l) => a + lineTotal(l), 0) });
        }
      }
      return kind === 'kot'
        ? { ...base, columns: [col('date', 'Date'), col('kot', 'KOT', 'number'), col('order', 'Order'), col('place', 'Table / customer'), col('items', 'Items', 'number'), col('by', 'Sent by'), col('invoice', 'Invoice')], rows, totals: sums(rows, ['items'], 'date') }
        : { ...base, columns: [col('date', 'Date'), col('kot', 'KOT', 'number'), col('order', 'Order'), col('place', 'Table / customer'), col('items', 'Items'), col('reason', 'Reason'), col('by', 'Sent by'), col('amount', 'Amount', 'money')], rows, totals: sums(rows, ['amount'], 'date') };
    }
    case 'cancelled-items': {
      const rows = cancelledIn(r, range, waiterId).map(({ order, line, date, wasSent }) => ({
        date,
        order: `#${order.orderNumber}`,
        item: dishName(line),
        quantity: line.quantity,
        amount: lineTotal(line),
        sent: wasSent ? 'Yes' : 'No',
        reason: line.cancelReason,
        by: staffName(r, line.cancelledById),
        approvedBy: staffName(r, line.cancelApprovedById),
      }));
      return {
        ...base,
        columns: [col('date', 'Date'), col('order', 'Order'), col('item', 'Item'), col('quantity', 'Qty', 'number'), col('amount', 'Amount', 'money'), col('sent', 'After kitchen'), col('reason', 'Reason'), col('by', 'By'), col('approvedBy', 'Approved by')],
        rows,
        totals: sums(rows, ['quantity', 'amount'], 'date'),
      };
    }
    case 'void-invoices': {
      const rows = billsIn(r, range, { voided: true, waiterId }).map((f) => ({ ...billRow(f), place: place(r, f.order), amount: f.bill.totals.totalMinor, reason: f.bill.voidReason ?? '', by: staffName(r, f.bill.voidedById ?? f.bill.createdById) }));
      return { ...base, columns: [col('date', 'Date'), col('invoice', 'Invoice'), col('order', 'Order'), col('place', 'Table / customer'), col('amount', 'Amount', 'money'), col('reason', 'Reason'), col('by', 'Voided by')], rows, totals: sums(rows, ['amount'], 'date') };
    }
    case 'nc-bills': {
      const rows = bills()
        .filter((f) => isComplimentary(f.bill))
        .map((f) => ({ ...billRow(f), place: place(r, f.order), value: f.bill.totals.subtotalMinor, reason: f.bill.discountReason ?? '', by: staffName(r, f.bill.createdById) }));
      return { ...base, columns: [col('date', 'Date'), col('invoice', 'Invoice'), col('order', 'Order'), col('place', 'Table / customer'), col('value', 'Value', 'money'), col('reason', 'Reason'), col('by', 'By')], rows, totals: sums(rows, ['value'], 'date') };
    }
    case 'nc-items': {
      const items = new Map<string, Row & { quantity: number; value: number }>();
      for (const { bill } of bills().filter((f) => isComplimentary(f.bill))) {
        for (const line of bill.lines) {
          const name = dishName(line);
          const row = items.get(name) ?? { item: name, category: categoryName(r, line.itemName), quantity: 0, value: 0 };
          row.quantity += line.quantity;
          row.value += line.amountMinor;
          items.set(name, row);
        }
      }
      const rows = [...items.values()].sort((a, b) => b.value - a.value);
      return { ...base, columns: [col('item', 'Item'), col('category', 'Category'), col('quantity', 'Qty', 'number'), col('value', 'Value', 'money')], rows, totals: sums(rows, ['quantity', 'value'], 'item') };
    }
  }
}
