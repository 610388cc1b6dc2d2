import type { ShiftReport } from '../api/contract/shifts';
import { formatMoney } from '../ui/money';

export const MINUS = '\u2212';

export interface SummaryRow {
  label: string;
  value: string;
  strong?: boolean;
  tone?: 'short' | 'even';
}

/** An amount the main PC may leave out (or send oddly) counts as 0, never NaN. */
const amount = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

const signed = (minor: number) => (minor < 0 ? MINUS + formatMoney(-minor) : formatMoney(minor));

/** The drawer's lines of a shift report, in the order the summary shows them. */
export function summaryRows(report: ShiftReport): SummaryRow[] {
  const { shift } = report;
  const refunds = amount(report.cashRefundsMinor);
  const tips = amount(report.cashTipsMinor);
  const rows: SummaryRow[] = [
    { label: 'Opening cash', value: formatMoney(amount(shift.openingCashMinor)) },
    { label: 'Cash payments', value: formatMoney(amount(report.cashPaymentsMinor)) },
  ];
  if (refunds > 0) rows.push({ label: 'Cash refunds', value: MINUS + formatMoney(refunds) });
  if (tips > 0) rows.push({ label: 'Cash tips', value: formatMoney(tips) });
  rows.push(
    { label: 'Cash in / out', value: `+${formatMoney(amount(report.cashInMinor))} / ${MINUS}${formatMoney(amount(report.cashOutMinor))}` },
    { label: 'Expected in drawer', value: formatMoney(amount(report.expectedCashMinor)), strong: true },
  );
  if (shift.countedCashMinor !== null && shift.countedCashMinor !== undefined) {
    const difference = amount(shift.differenceMinor);
    rows.push(
      { label: 'Counted', value: formatMoney(amount(shift.countedCashMinor)) },
      { label: 'Difference', value: signed(difference), tone: difference < 0 ? 'short' : 'even' },
    );
  }
  return rows;
}

/** One line per payment method: "{name} ({count})" and its payments, with refunds after. */
export function methodLines(report: ShiftReport): { label: string; value: string }[] {
  return (report.methods ?? []).map((m) => {
    const refunds = amount(m.refundsMinor);
    return {
      label: `${m.methodName} (${m.count})`,
      value: formatMoney(amount(m.paymentsMinor)) + (refunds > 0 ? ` (${MINUS}${formatMoney(refunds)})` : ''),
    };
  });
}
