import { Search, X } from 'lucide-react';
import { lazy, Suspense, useState } from 'react';
import { formatMoney } from '../ui/money';
import { isoDate } from '../ui/dates';
import { BillPill } from './BillPill';
import { billLabel, billTime, countText, kindWithHyphen, rowKeys, takenMinor } from './billRules';
import { useBillsList } from './useBillsList';
import './billsList.css';

const BillView = lazy(() => import('./BillView'));

/** The Classic layout's "bills" tab: the bills of a day, or a search over all days. */
export function BillsPanel({ refreshKey }: { refreshKey: unknown }) {
  const [date, setDate] = useState(() => isoDate(new Date()));
  const [search, setSearch] = useState('');
  const [openId, setOpenId] = useState<string | null>(null);
  const { bills, loaded, error, reload } = useBillsList(date, search, refreshKey);

  return (
    <section className="bills-panel" aria-label="Bills">
      <div className="bills-panel__filters">
        <label className="bills-panel__date">
          <span>Date</span>
          <input id="bills-date" type="date" value={date} onChange={(event) => setDate(event.target.value)} />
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
        <p className="bills-panel__count" role="status">
          {countText(bills.length)} · <strong>{formatMoney(takenMinor(bills))}</strong>
        </p>
      </div>
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="bills-panel__table" data-vkb-clear="">
        <table className="bills-table">
          <thead>
            <tr>
              <th>Invoice</th>
              <th>Order</th>
              <th>Time</th>
              <th>Cashier</th>
              <th>Status</th>
              <th className="bills-table__money">Total</th>
            </tr>
          </thead>
          <tbody>
            {bills.map((b) => (
              <tr key={b.id} tabIndex={0} className="bills-table__row" onClick={() => setOpenId(b.id)} onKeyDown={rowKeys(() => setOpenId(b.id))}>
                <td>
                  {b.invoiceNumber}
                  {b.billNo !== null && b.billNo !== undefined && <small> · No. {b.billNo}</small>}
                </td>
                <td>
                  #{b.orderNumber} · {b.tableName ?? kindWithHyphen(b.orderType)}
                </td>
                <td>{billTime(b.createdAt)}</td>
                <td className="bills-table__text">{b.createdByName}</td>
                <td>
                  <BillPill status={b.status} label={billLabel(b)} />
                </td>
                <td className="bills-table__money">{formatMoney(b.totalMinor)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {bills.length === 0 && <p className="bills-panel__empty">{loaded ? 'No bills.' : 'Loading…'}</p>}
      </div>
      {openId && (
        <Suspense fallback={null}>
          <BillView billId={openId} onClose={() => setOpenId(null)} onChanged={reload} />
        </Suspense>
      )}
    </section>
  );
}

export default BillsPanel;
