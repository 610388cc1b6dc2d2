import type { DeliveryReport, PosSummary } from '../api/contract';
import type { CsvValue } from '../ui/csv';
import { minorToPlain } from '../ui/money';
import { gstRateText, type CsvTable } from './format';

/** One column of a summary or delivery table: its label and how it reads a row. */
export interface TableColumn<R> {
  label: string;
  value: (row: R) => CsvValue;
  money?: boolean;
}

export interface ReportTable<R = never> {
  title: string;
  columns: TableColumn<R>[];
  rows: R[];
}

// Tables over rows of different shapes live in one list.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnyTable = ReportTable<any>;

function table<R>(title: string, rows: R[] | undefined, columns: TableColumn<R>[]): ReportTable<R> {
  return { title, rows: rows ?? [], columns };
}

const text = <R>(label: string, value: (row: R) => CsvValue): TableColumn<R> => ({ label, value });
const money = <R>(label: string, value: (row: R) => number | null | undefined): TableColumn<R> => ({ label, value, money: true });

type Rows<K extends keyof PosSummary> = NonNullable<PosSummary[K]>[number];

const named = (labels: [string, string, string]) => [
  text<Rows<'hours'>>(labels[0], (r) => r.name),
  text<Rows<'hours'>>(labels[1], (r) => r.count),
  money<Rows<'hours'>>(labels[2], (r) => r.amountMinor),
];

export const SUMMARY_TABS = [
  { id: 'days', label: 'Daily sales' },
  { id: 'items', label: 'Items' },
  { id: 'time', label: 'Hours & order types' },
  { id: 'staff', label: 'Staff' },
  { id: 'payments', label: 'Payments' },
  { id: 'exceptions', label: 'Cancellations, discounts & voids' },
  { id: 'gst', label: 'GST' },
] as const;

export type SummaryTabId = (typeof SUMMARY_TABS)[number]['id'];

/** The tables of one tab of the sales summary. */
export function summaryTables(tab: SummaryTabId, s: PosSummary): AnyTable[] {
  switch (tab) {
    case 'days':
      return [
        table('Daily sales', s.days, [
          text('Date', (r) => r.businessDate),
          text('Bills', (r) => r.bills),
          text('Guests', (r) => r.guests),
          money('Gross', (r) => r.grossMinor),
          money('Discount', (r) => r.discountMinor),
          money('Taxable', (r) => r.taxableMinor),
          money('GST', (r) => r.gstMinor),
          money('Total', (r) => r.totalMinor),
          money('Refunds', (r) => r.refundsMinor),
        ]),
      ];
    case 'items':
      return [
        table('Item-wise sales', s.items, [
          text('Item', (r) => (r.variantName ? `${r.itemName} (${r.variantName})` : r.itemName)),
          text('Category', (r) => r.categoryName),
          text('Quantity', (r) => r.quantity),
          money('Amount', (r) => r.amountMinor),
        ]),
        table('Category-wise sales', s.categories, named(['Category', 'Quantity', 'Amount'])),
      ];
    case 'time': {
      const tables = [
        table('Sales by hour', s.hours, named(['Hour', 'Bills', 'Total'])),
        table('Sales by order type', s.orderTypes, [
          text('Order type', (r) => r.name.replace(/_/g, ' ')),
          text('Bills', (r) => r.count),
          money('Total', (r) => r.amountMinor),
        ]),
      ];
      if (s.priceTypes?.some((p) => p.name !== 'Standard')) {
        tables.push(table('Sales by customer type', s.priceTypes, named(['Customer type', 'Bills', 'Total'])));
      }
      return tables;
    }
    case 'staff':
      return [table('Cashiers', s.cashiers, named(['Cashier', 'Bills', 'Total'])), table('Staff', s.waiters, named(['Staff member', 'Bills', 'Total']))];
    case 'payments':
      return [
        table('Payment methods', s.payments, [
          text('Method', (r) => r.methodName),
          text('Payments', (r) => r.count),
          money('Received', (r) => r.paymentsMinor),
          money('Refunded', (r) => r.refundsMinor),
        ]),
      ];
    case 'exceptions':
      return [
        table('Cancelled items', s.cancellations, [
          text('Date', (r) => r.businessDate),
          text('Order', (r) => r.orderNumber),
          text('Item', (r) => r.itemName),
          text('Qty', (r) => r.quantity),
          money('Amount', (r) => r.amountMinor),
          text('After kitchen', (r) => r.wasSent),
          text('Reason', (r) => r.reason),
          text('By', (r) => r.cancelledBy),
          text('Approved by', (r) => r.approvedBy),
        ]),
        table('Discounts', s.discounts, [
          text('Date', (r) => r.businessDate),
          text('Invoice', (r) => r.invoiceNumber),
          money('Discount', (r) => r.amountMinor),
          text('Detail', (r) => r.detail),
          text('By', (r) => r.by),
        ]),
        table('Voided bills', s.voids, [
          text('Date', (r) => r.businessDate),
          text('Invoice', (r) => r.invoiceNumber),
          money('Amount', (r) => r.amountMinor),
          text('Reason', (r) => r.detail),
          text('By', (r) => r.by),
        ]),
      ];
    case 'gst':
      return [
        table('GST summary', s.gst, [
          text('Date', (r) => r.businessDate),
          text('Rate', (r) => gstRateText(r.rateBp)),
          text('Invoices', (r) => r.invoices),
          money('Taxable', (r) => r.taxableMinor),
          money('CGST', (r) => r.cgstMinor),
          money('SGST', (r) => r.sgstMinor),
          money('Total GST', (r) => r.cgstMinor + r.sgstMinor),
        ]),
      ];
  }
}

const METHOD_NAMES: Record<string, string> = { slabs: 'Distance bands', per_km: 'Per kilometre', zones: 'Map zones' };

export function deliveryTables(d: DeliveryReport): AnyTable[] {
  return [
    table('By day', d.byDay, [
      text('Date', (r) => r.businessDate),
      text('Orders', (r) => r.orders),
      money('Charged', (r) => r.chargedMinor),
      money('Discount given', (r) => r.discountMinor),
    ]),
    table('By distance', d.byBand, [text('Distance by road', (r) => r.label), text('Orders', (r) => r.orders), money('Charged', (r) => r.chargedMinor)]),
    table('By method', d.byMethod, [text('Method', (r) => METHOD_NAMES[r.method] ?? r.method), text('Orders', (r) => r.orders), money('Charged', (r) => r.chargedMinor)]),
    table('Charges changed by hand', d.changes, [
      text('Date', (r) => r.businessDate),
      text('Order', (r) => r.orderNumber),
      money('Was', (r) => r.fromMinor),
      money('Now', (r) => r.toMinor),
      text('By', (r) => r.by),
      text('Approved by', (r) => r.approvedBy ?? ''),
      text('Where', (r) => (r.via === 'switch' ? 'Switch to Delivery' : 'On the order')),
      text('Reason', (r) => r.reason),
    ]),
  ];
}

/**
 * The totals row of a summary table: with two rows or more and a money
 * column, "Total" first and each money column summed (absent counts 0).
 */
export function totalsRow(t: AnyTable): (number | string)[] | null {
  if (t.rows.length < 2 || !t.columns.some((c) => c.money)) return null;
  return t.columns.map((c, i) => {
    if (c.money) return t.rows.reduce((a: number, row) => a + (Number(c.value(row)) || 0), 0);
    return i === 0 ? 'Total' : '';
  });
}

/** A table for the exports: money as plain rupees, everything else as it is; no totals. */
export function csvTable(t: AnyTable): CsvTable {
  return {
    title: t.title,
    header: t.columns.map((c) => c.label),
    rows: t.rows.map((row) =>
      t.columns.map((c) => {
        const value = c.value(row);
        return c.money && typeof value === 'number' ? minorToPlain(value) : value;
      }),
    ),
  };
}
