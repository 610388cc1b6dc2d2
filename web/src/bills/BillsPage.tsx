import { BarChart3, CalendarDays, Eye, Printer, Search, X } from 'lucide-react';
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import { useSession } from '../api/session';
import { printBill, printPress, sentNote } from '../printing/chain';
import { SegmentedTiles } from '../ui/SegmentedTiles';
import { isoDate } from '../ui/dates';
import { formatMoney } from '../ui/money';
import { loadBill } from './api';
import { BillPill } from './BillPill';
import { billTime, countText, grandTotalMinor, kindName, PAGE_SIZE, rowKeys, shownPage } from './billRules';
import { useBillsList } from './useBillsList';
import './billsList.css';

const BillView = lazy(() => import('./BillView'));

export interface BillsPageProps {
  refreshKey: unknown;
  /** Opens the reports page (given when the user may see reports). */
  onReports?: () => void;
}

/**
 * Full bills of the rows on screen and the focused one, each loaded once and
 * kept by id; a change in the bill view starts a new round, which drops them.
 */
function useFullBills(ids: readonly string[], round: number) {
  const [kept, setKept] = useState<{ round: number; bills: Map<string, Bill> }>({ round, bills: new Map() });
  const requested = useRef<{ round: number; ids: Set<string> }>({ round, ids: new Set() });
  const key = ids.join('|');

  useEffect(() => {
    if (requested.current.round !== round) requested.current = { round, ids: new Set() };
    const asked = requested.current.ids;
    for (const id of key ? key.split('|') : []) {
      if (asked.has(id)) continue;
      asked.add(id);
      // A failure leaves the cells empty.
      loadBill(id).then(
        (bill) =>
          setKept((old) => {
            if (old.round > round) return old;
            const bills = new Map(old.round === round ? old.bills : []);
            bills.set(id, bill);
            return { round, bills };
          }),
        () => undefined,
      );
    }
  }, [key, round]);

  return (id: string | null): Bill | null => (id && kept.round === round ? (kept.bills.get(id) ?? null) : null);
}

/** The Modern layout's "Bills" page: all bills or a day's, pages of ten, a selection with its total, and quick actions. */
export function BillsPage({ refreshKey, onReports }: BillsPageProps) {
  const { can } = useSession();
  const today = isoDate(new Date());
  const [day, setDay] = useState(today);
  const [all, setAll] = useState(false);
  const [search, setSearch] = useState('');
  const [chosenPage, setChosenPage] = useState(1);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [focused, setFocused] = useState<string | null>(null);
  const [oldFirst, setOldFirst] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [viewId, setViewId] = useState<string | null>(null);
  const [changes, setChanges] = useState(0);
  const list = useBillsList(all ? '' : day, search, refreshKey);

  const ordered = oldFirst ? [...list.bills].reverse() : list.bills;
  const page = shownPage(chosenPage, ordered.length);
  const lastPage = Math.max(1, Math.ceil(ordered.length / PAGE_SIZE));
  const rows = ordered.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
  const fullBill = useFullBills([...rows.map((b) => b.id), ...(focused ? [focused] : [])], changes);
  const focusedBill = fullBill(focused);
  const total = grandTotalMinor(list.bills, selected);
  const everySelected = list.bills.length > 0 && list.bills.every((b) => selected.has(b.id));

  const toggle = (id: string) =>
    setSelected((old) => {
      const next = new Set(old);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const printAgain = async () => {
    if (!focusedBill || !(await printPress('bill', focusedBill.id))) return;
    setMessage(null);
    list.setError(null);
    try {
      const place = await printBill(focusedBill.id, { reprint: true });
      if (place) setMessage(sentNote(`Bill ${focusedBill.invoiceNumber}`, place));
      else setViewId(focusedBill.id);
    } catch (failure) {
      list.setError(errorText(failure));
    }
  };

  const dayTile = day === today ? "Today's Bills" : day;

  return (
    <section className="bills-page" aria-label="Bills">
      <div className="bills-page__tools">
        <SegmentedTiles
          label="Bills"
          tiles={[
            { id: 'all', label: 'All Bills' },
            { id: 'day', label: dayTile },
          ]}
          selected={all ? 'all' : 'day'}
          onSelect={(id) => setAll(id === 'all')}
        />
        <label className="bills-page__select-all">
          <input type="checkbox" checked={everySelected} onChange={(event) => setSelected(event.target.checked ? new Set(list.bills.map((b) => b.id)) : new Set())} />
          Select All
        </label>
        <div className="bills-search">
          <Search size={16} aria-hidden="true" />
          <input type="search" aria-label="Search bills" placeholder="Invoice or order number (all dates)" value={search} onChange={(event) => setSearch(event.target.value)} />
          {search && (
            <button type="button" className="bills-search__clear" aria-label="Clear search" onClick={() => setSearch('')}>
              <X size={16} aria-hidden="true" />
            </button>
          )}
        </div>
        <label className="bills-page__date">
          <CalendarDays size={16} aria-hidden="true" />
          <input
            type="date"
            aria-label="Date"
            value={day}
            onChange={(event) => {
              setDay(event.target.value || today);
              setAll(false);
            }}
          />
        </label>
        <span className="bills-page__count" role="status">
          {countText(list.bills.length)}
        </span>
      </div>
      {list.error && (
        <p className="error-text" role="alert">
          {list.error}
        </p>
      )}
      <div className="bills-page__body">
        <div className="bills-page__list">
          <table className="bills-table">
            <thead>
              <tr>
                <th>Select</th>
                <th>Sr No</th>
                <th>Bill No</th>
                <th>Table</th>
                <th>Type</th>
                <th>Status</th>
                <th>Customer</th>
                <th>Phone</th>
                <th>Time</th>
                <th className="bills-table__money">Total</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((b, i) => {
                const full = fullBill(b.id);
                return (
                  <tr
                    key={b.id}
                    tabIndex={0}
                    className={`bills-table__row${b.id === focused ? ' bills-table__row--focused' : ''}`}
                    aria-selected={b.id === focused}
                    onClick={() => setFocused(b.id)}
                    onKeyDown={rowKeys(() => setFocused(b.id))}
                  >
                    <td onClick={(event) => event.stopPropagation()}>
                      <label className="bills-table__pick">
                        <input type="checkbox" aria-label={`Select bill ${b.invoiceNumber}`} checked={selected.has(b.id)} onChange={() => toggle(b.id)} />
                      </label>
                    </td>
                    <td>{(page - 1) * PAGE_SIZE + i + 1}</td>
                    <td>
                      <strong>{b.invoiceNumber}</strong>
                      {b.billNo !== null && b.billNo !== undefined && ` · No. ${b.billNo}`}
                    </td>
                    <td>{b.tableName ?? '—'}</td>
                    <td>{kindName(b.orderType)}</td>
                    <td>
                      <BillPill status={b.status} />
                    </td>
                    <td className="bills-table__text">{full?.customerName ?? ''}</td>
                    <td>{full?.customerPhone ?? ''}</td>
                    <td>{billTime(b.createdAt)}</td>
                    <td className="bills-table__money">{formatMoney(b.totalMinor)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <nav className="bills-page__pages" aria-label="Pages">
            <button type="button" className="secondary" disabled={page <= 1} onClick={() => setChosenPage(page - 1)}>
              Previous
            </button>
            <span aria-current="page">{page}</span>
            <button type="button" className="secondary" disabled={page >= lastPage} onClick={() => setChosenPage(page + 1)}>
              Next
            </button>
          </nav>
        </div>
        <div className="bills-page__lower">
          <section className="bills-page__items" aria-label="Items of the bill">
            {focusedBill ? (
              <table className="bills-table">
                <thead>
                  <tr>
                    <th>Item Name</th>
                    <th>Qty</th>
                    <th className="bills-table__money">Price</th>
                    <th className="bills-table__money">Amount</th>
                  </tr>
                </thead>
                <tbody>
                  {focusedBill.lines.map((l, i) => (
                    <tr key={i}>
                      <td className="bills-table__text">
                        {l.itemName}
                        {l.variantName ? ` (${l.variantName})` : ''}
                        {l.modifiers.length > 0 && <small> · {l.modifiers.join(', ')}</small>}
                      </td>
                      <td>{l.quantity}</td>
                      <td className="bills-table__money">{formatMoney(l.unitPriceMinor)}</td>
                      <td className="bills-table__money">{formatMoney(l.lineTotalMinor)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            ) : (
              <p className="bills-page__none">{focused ? 'Loading…' : 'No matching records found'}</p>
            )}
          </section>
          <section className="bills-page__actions" aria-label="Bill actions">
            <h3>Bill Actions</h3>
            <p className="bills-page__hint">Manage selection and perform quick actions</p>
            <label>
              <input type="checkbox" checked={oldFirst} onChange={(event) => setOldFirst(event.target.checked)} /> Show old bill first
            </label>
            <div className="bills-page__buttons">
              <button type="button" className="secondary" disabled={selected.size === 0} onClick={() => setSelected(new Set())}>
                Clear Selection
              </button>
              {onReports && (
                <button type="button" className="secondary" onClick={onReports}>
                  <BarChart3 size={16} aria-hidden="true" /> Today's Report
                </button>
              )}
            </div>
            {message && (
              <p className="bills-page__message" role="status">
                {message}
              </p>
            )}
            <div className="bills-page__foot">
              <p className="bills-page__total">
                GRAND TOTAL : <strong>{total === null ? '—' : formatMoney(total)}</strong>
              </p>
              <div className="bills-page__buttons">
                <button type="button" className="secondary bills-icon" aria-label="View the bill" title="View the bill" disabled={!focused} onClick={() => setViewId(focused)}>
                  <Eye size={20} aria-hidden="true" />
                </button>
                <button
                  type="button"
                  className="secondary bills-icon"
                  aria-label="Print the bill again"
                  title="Print the bill again"
                  disabled={!focusedBill || !can('bills.reprint') || focusedBill.status === 'void'}
                  onClick={() => void printAgain()}
                >
                  <Printer size={20} aria-hidden="true" />
                </button>
              </div>
            </div>
          </section>
        </div>
      </div>
      {viewId && (
        <Suspense fallback={null}>
          <BillView
            billId={viewId}
            onClose={() => setViewId(null)}
            onChanged={() => {
              list.reload();
              setChanges((n) => n + 1);
            }}
          />
        </Suspense>
      )}
    </section>
  );
}

export default BillsPage;
