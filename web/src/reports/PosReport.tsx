import { ArrowLeft, CalendarDays, ChevronRight, Download, Printer, UserRound } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { ListReport, ListReportKind, PosSummary, ReportWaiter } from '../api/contract';
import { saveCsvReport } from '../ui/csv';
import { firstOfMonth, isoDate } from '../ui/dates';
import { formatMoney } from '../ui/money';
import { loadListReport, loadSummary, loadWaiters } from './api';
import { REPORT_GROUPS } from './catalogue';
import { DeliveryReports } from './DeliveryReports';
import { FROM_AFTER_TO, listCsv, listFileName, monthRange, rangeText, summaryFileName, tablesCsv } from './format';
import { ReportCard } from './ReportCard';
import { ListTable, SummaryTable } from './ReportTables';
import { csvTable, SUMMARY_TABS, summaryTables, type SummaryTabId } from './summaryTables';
import './reports.css';

const SUMMARY_NOTE =
  'Dates are business dates: sales before the business-day start time (Restaurant settings) count for the previous day. Voided bills are not counted in sales.';

function yesterday(): string {
  const now = new Date();
  return isoDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
}

const today = () => isoDate(new Date());

/** The quick ranges of the bill-date card. */
const chips = [
  { label: 'Today', range: () => ({ from: today(), to: today() }) },
  { label: 'Yesterday', range: () => ({ from: yesterday(), to: yesterday() }) },
  { label: 'This month', range: () => ({ from: firstOfMonth(), to: today() }) },
];

const waiterLabel = (w: ReportWaiter) => (w.roleName ? `${w.name} · ${w.roleName}` : w.name);

/**
 * The POS Report: the range, the catalogue of list reports, the sales
 * summary of the range and the delivery report. Every figure comes from the
 * main PC; the screen only sums columns for totals rows.
 */
export function PosReport() {
  const [from, setFrom] = useState(() => firstOfMonth());
  const [to, setTo] = useState(() => isoDate(new Date()));
  const [month, setMonth] = useState(() => isoDate(new Date()).slice(0, 7));
  const [waiterId, setWaiterId] = useState('');
  const [waiters, setWaiters] = useState<ReportWaiter[]>([]);
  const [tab, setTab] = useState<SummaryTabId>('days');
  const [summary, setSummary] = useState<PosSummary | null>(null);
  const [report, setReport] = useState<ListReport | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState('');
  const summaryLoads = useRef(0);
  const listLoads = useRef(0);

  useEffect(() => {
    let live = true;
    void loadWaiters().then((list) => live && setWaiters(list));
    return () => {
      live = false;
    };
  }, []);

  // The summary follows the range; an answer for an older range is dropped.
  useEffect(() => {
    const mine = ++summaryLoads.current;
    loadSummary(from, to).then(
      (answer) => {
        if (mine !== summaryLoads.current) return;
        setSummary(answer);
        setError('');
      },
      (failure) => mine === summaryLoads.current && setError(errorText(failure)),
    );
    return () => {
      summaryLoads.current += 1;
    };
  }, [from, to]);

  const openList = async (kind: ListReportKind, range = { from, to }) => {
    if (range.from > range.to) {
      setError(FROM_AFTER_TO);
      return;
    }
    const mine = ++listLoads.current;
    setLoading(true);
    setError('');
    try {
      const answer = await loadListReport(kind, range.from, range.to, waiterId);
      if (mine === listLoads.current) {
        setSaved('');
        setReport(answer);
      }
    } catch (failure) {
      if (mine === listLoads.current) setError(errorText(failure));
    } finally {
      if (mine === listLoads.current) setLoading(false);
    }
  };

  const save = async (fileName: string, csv: string) => {
    try {
      const where = await saveCsvReport(fileName, csv);
      if (where) setSaved(`Saved ${where}`);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const setRange = (range: { from: string; to: string }) => {
    setFrom(range.from);
    setTo(range.to);
  };

  const viewMonth = () => {
    const range = monthRange(month);
    if (!range) return;
    setRange(range);
    void openList('overall-summary', range);
  };

  const messages = (
    <>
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
    </>
  );

  if (report) {
    const count = report.rows.length;
    return (
      <div className="pos-report pos-report--view">
        <div className="report-view__bar">
          <button type="button" className="secondary report-view__back" onClick={() => setReport(null)}>
            <ArrowLeft size={18} aria-hidden="true" /> All reports
          </button>
          <div className="report-view__heading">
            <h3>{report.title}</h3>
            <span className="muted">{report.subtitle}</span>
          </div>
          <span className="report-view__count">{count === 1 ? '1 row' : `${count} rows`}</span>
          <button type="button" className="secondary" onClick={() => void save(listFileName(report), listCsv(report))}>
            <Download size={18} aria-hidden="true" /> Export CSV
          </button>
          <button type="button" className="secondary" onClick={() => window.print()}>
            <Printer size={18} aria-hidden="true" /> Print
          </button>
        </div>
        {messages}
        <ListTable report={report} />
        {report.note && <p className="muted report-view__note">{report.note}</p>}
      </div>
    );
  }

  const waiter = waiters.find((w) => w.id === waiterId);
  const tables = summary ? summaryTables(tab, summary) : [];
  const tabLabel = SUMMARY_TABS.find((t) => t.id === tab)!.label;
  const total = (key: 'bills' | 'taxableMinor' | 'gstMinor' | 'totalMinor') => (summary?.days ?? []).reduce((a, d) => a + (d[key] ?? 0), 0);

  return (
    <div className="pos-report">
      {messages}
      {loading && (
        <p className="muted report__loading" role="status">
          Loading report…
        </p>
      )}
      <div className="report-ranges">
        <section className="report-range" aria-label="Search By Bill Date">
          <h3>
            <CalendarDays size={18} aria-hidden="true" /> Search By Bill Date
          </h3>
          <div className="report-range__dates">
            <label>
              From
              <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
            </label>
            <label>
              To
              <input type="date" value={to} onChange={(e) => setTo(e.target.value)} />
            </label>
          </div>
          <div className="report-range__chips">
            {chips.map((chip) => (
              <button key={chip.label} type="button" className="report-chip" onClick={() => setRange(chip.range())}>
                {chip.label}
              </button>
            ))}
          </div>
        </section>
        <section className="report-range" aria-label="Search By Monthly Sales">
          <h3>
            <CalendarDays size={18} aria-hidden="true" /> Search By Monthly Sales
          </h3>
          <div className="report-range__month">
            <input type="month" aria-label="Month" value={month} onChange={(e) => setMonth(e.target.value)} />
            <button type="button" disabled={loading || month === ''} onClick={viewMonth}>
              View Report
            </button>
          </div>
          <p className="muted report-range__note">Day-wise sales of the whole month (Overall 1).</p>
        </section>
        <section className="report-range" aria-label="Waiter Wise Report">
          <h3>
            <UserRound size={18} aria-hidden="true" /> Waiter Wise Report
          </h3>
          <select aria-label="Waiter" value={waiterId} onChange={(e) => setWaiterId(e.target.value)}>
            <option value="">All waiters</option>
            {waiters.map((w) => (
              <option key={w.id} value={w.id}>
                {waiterLabel(w)}
              </option>
            ))}
          </select>
          <p className="muted report-range__note">
            {waiter ? `The reports below show only orders taken by ${waiter.name}.` : 'Choose a waiter to see only the orders they took.'}
          </p>
        </section>
      </div>

      <div className="report-catalogue">
        {REPORT_GROUPS.map((group) => (
          <section key={group.title} className={`report-group report-group--${group.tone}`} aria-label={group.title}>
            <h3 className="report-group__title">
              <group.icon size={18} aria-hidden="true" /> {group.title}
            </h3>
            <div className="report-group__tiles">
              {group.tiles.map((tile) => (
                <button key={tile.kind} type="button" className="report-tile" aria-label={tile.label} onClick={() => void openList(tile.kind)}>
                  <tile.icon className="report-tile__icon" size={22} aria-hidden="true" />
                  <span className="report-tile__text">
                    <span className="report-tile__label">{tile.label}</span>
                    <span className="report-tile__hint">{tile.hint}</span>
                  </span>
                  <ChevronRight className="report-tile__chevron" size={18} aria-hidden="true" />
                </button>
              ))}
            </div>
          </section>
        ))}
      </div>

      <section className="report-summary" aria-label="Sales summary">
        <div className="report-section__head">
          <h3>
            Sales summary <span className="muted report-section__range">{rangeText(from, to)} · all staff</span>
          </h3>
          <div className="report-section__actions">
            <button
              type="button"
              className="secondary"
              disabled={!summary}
              onClick={() => void save(summaryFileName(tabLabel, from, to), tablesCsv(tables.map(csvTable)))}
            >
              <Download size={18} aria-hidden="true" /> Export CSV
            </button>
            <button type="button" className="secondary" onClick={() => window.print()}>
              <Printer size={18} aria-hidden="true" /> Print
            </button>
          </div>
        </div>
        {summary && (
          <>
            <div className="report-cards">
              <ReportCard tone="blue" label="Bills" value={String(total('bills'))} />
              <ReportCard tone="green" label="Net sales (excl. GST)" value={formatMoney(total('taxableMinor'))} />
              <ReportCard tone="violet" label="GST collected" value={formatMoney(total('gstMinor'))} />
              <ReportCard tone="orange" label="Bill totals" value={formatMoney(total('totalMinor'))} />
            </div>
            <div className="report-tabs" role="tablist" aria-label="Sales summary tables">
              {SUMMARY_TABS.map((t) => (
                <button key={t.id} type="button" role="tab" aria-selected={t.id === tab} className="report-tab" onClick={() => setTab(t.id)}>
                  {t.label}
                </button>
              ))}
            </div>
            <div role="tabpanel" aria-label={tabLabel} className="report-tabpanel">
              {tables.map((t) => (
                <SummaryTable key={t.title} table={t} withTotals />
              ))}
            </div>
            <p className="muted report-summary__note">{SUMMARY_NOTE}</p>
          </>
        )}
      </section>

      <DeliveryReports from={from} to={to} />
    </div>
  );
}
