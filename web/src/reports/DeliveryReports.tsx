import { Download } from 'lucide-react';
import { useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { DeliveryReport, DeliveryTotals } from '../api/contract';
import { saveCsvReport } from '../ui/csv';
import { formatMoney } from '../ui/money';
import { loadDeliveryReport } from './api';
import { deliveryFileName, distanceText, rangeText, tablesCsv } from './format';
import { ReportCard } from './ReportCard';
import { SummaryTable } from './ReportTables';
import { csvTable, deliveryTables } from './summaryTables';

/** The sentence under the cards: how the orders were priced and what hand-set charges did to the total. */
export function pricingLine(t: DeliveryTotals): string {
  let line = `${t.byDistanceOrders} priced by road distance, ${t.flatOrders} by the flat charge, ${t.counterOrders} made at the counter. For the orders priced by distance the rule gave ${formatMoney(t.ruleMinor)}`;
  if (t.handSetDifferenceMinor !== 0) {
    line += `; hand-set charges made the total ${formatMoney(Math.abs(t.handSetDifferenceMinor))} ${t.handSetDifferenceMinor < 0 ? 'less' : 'more'} than the rule`;
  }
  return `${line}.`;
}

/** The delivery-charge report of a range; a From after the To keeps what it showed. */
export function DeliveryReports({ from, to }: { from: string; to: string }) {
  const [report, setReport] = useState<DeliveryReport | null>(null);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState('');

  useEffect(() => {
    if (from > to) return;
    // An answer after the range changed again, or after the section went away, is dropped.
    let current = true;
    loadDeliveryReport(from, to).then(
      (answer) => {
        if (!current) return;
        setReport(answer);
        setError('');
      },
      (failure) => current && setError(errorText(failure)),
    );
    return () => {
      current = false;
    };
  }, [from, to]);

  const exportCsv = async () => {
    if (!report) return;
    try {
      const where = await saveCsvReport(deliveryFileName(from, to), tablesCsv(deliveryTables(report).map(csvTable)));
      if (where) setSaved(`Saved ${where}`);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const t = report?.totals;
  return (
    <section className="report-delivery" aria-label="Delivery report">
      <div className="report-section__head">
        <h3>
          Delivery report <span className="muted report-section__range">{rangeText(from, to)}</span>
        </h3>
        <div className="report-section__actions">
          <button type="button" className="secondary" disabled={!report} onClick={() => void exportCsv()}>
            <Download size={18} aria-hidden="true" /> Export delivery CSV
          </button>
        </div>
      </div>
      {error && (
        <p className="report__error" role="alert">
          {error}
        </p>
      )}
      {saved && (
        <p className="report__saved" role="status">
          {saved}
        </p>
      )}
      {report && t && (
        <>
          <div className="report-cards report-cards--six">
            <ReportCard tone="blue" label="Delivery orders" value={String(t.orders)} />
            <ReportCard tone="green" label="Charged for delivery" value={formatMoney(t.chargedMinor)} />
            <ReportCard tone="violet" label="Discount given" value={formatMoney(t.discountMinor)} />
            <ReportCard tone="orange" label="Changed by hand" value={String(t.handSetOrders)} />
            <ReportCard tone="blue" label="Average distance" value={distanceText(t.averageDistanceM)} />
            <ReportCard tone="green" label="Longest distance" value={distanceText(t.longestDistanceM)} />
          </div>
          <p className="report-delivery__line">{pricingLine(t)}</p>
          {deliveryTables(report).map((table) => (
            <SummaryTable key={table.title} table={table} withTotals={false} emptyIsAbsent={false} />
          ))}
          <p className="muted report-delivery__note">
            Only delivery orders that were accepted and not cancelled are counted, by business date, each once, with the charge now on the order.
            Customers turned away because their address was outside the delivery area made no order and are not counted. The online map service
            counts only the distance calculations it was paid for and the ones that failed; see the main PC’s settings for those.
          </p>
        </>
      )}
    </section>
  );
}
