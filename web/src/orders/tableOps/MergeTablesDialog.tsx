import { useEffect, useState, type FormEvent } from 'react';
import { Search, X } from 'lucide-react';
import { errorText } from '../../api/client';
import { writeOrRecheck } from '../../api/lostAnswer';
import { loadMergeGroup } from '../api';
import type { Order } from '../../api/contract/orders';
import type { MergeCandidate } from '../../api/contract/tableOperations';
import { Dialog } from '../../ui/Dialog';
import { formatMoney } from '../../ui/money';
import { loadMergeable, mergeTables } from './api';
import { candidateLine, mergeMatches, mergeSumLine, oneGroup, openedEntry, toggleTicked } from './rules';

/**
 * Ticks tables whose orders are to be billed together. The opened order heads
 * the list, ticked from the start, and can be unticked like any other.
 */
export function MergeTablesDialog({ order, onClose, onMerged }: { order: Order; onClose: () => void; onMerged: () => void }) {
  const [candidates, setCandidates] = useState<MergeCandidate[] | null>(null);
  const [search, setSearch] = useState('');
  const [ticked, setTicked] = useState<string[]>([order.id]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadMergeable().then(
      (list) => live && setCandidates(list),
      (failure) => {
        if (!live) return;
        setError(errorText(failure));
        setCandidates([]);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const all = candidates ?? [];
  const others = all.filter((c) => c.orderId !== order.id);
  const opened = openedEntry(order, all);
  const shown = mergeMatches([opened, ...others], search);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || ticked.length < 2) return;
    setBusy(true);
    setError(null);
    try {
      // After a lost answer every ticked order is read by itself: merged when they all stand in
      // one group. Their tables' names say nothing, since another till may move an order meanwhile.
      const sent = [...ticked];
      await writeOrRecheck<unknown>(
        () => mergeTables(sent),
        async () => {
          const groups = await Promise.all(sent.map((id) => loadMergeGroup(id)));
          return oneGroup(groups, sent.length) ? groups[0] : null;
        },
        { maybe: 'the tables may have been merged', check: 'Look at the tables before you merge them again.' },
      );
      onMerged();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title="Merge Tables" onClose={onClose} className="merge-dialog">
      <form onSubmit={(e) => void submit(e)}>
        <div className="ops-search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="Search tables"
            placeholder="Table, order number or customer"
            style={{ paddingLeft: 32 }}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {search !== '' && (
            <button type="button" className="ops-search__clear" aria-label="Clear search" onClick={() => setSearch('')}>
              <X size={14} aria-hidden="true" />
            </button>
          )}
        </div>
        {candidates === null ? (
          <p className="muted">Loading…</p>
        ) : others.length === 0 ? (
          <p className="muted">No other table has an open order to merge.</p>
        ) : shown.length === 0 ? (
          <p className="muted">Nothing matches.</p>
        ) : (
          <ul className="merge-list" aria-label="Tables with an open order">
            {shown.map((c) => {
              const on = ticked.includes(c.orderId);
              return (
                <li key={c.orderId} className={on ? 'merge-row merge-row--on' : 'merge-row'}>
                  <label>
                    <input type="checkbox" aria-label={`Select ${c.tableName}`} checked={on} onChange={() => setTicked((t) => toggleTicked(t, c.orderId))} />
                    <span className="merge-row__text">
                      <span>
                        <strong>{c.tableName}</strong>
                        {c.floorName && ` · ${c.floorName}`}
                      </span>
                      <span className="muted">{candidateLine(c)}</span>
                    </span>
                    <span className="merge-row__amount">{formatMoney(c.subtotalMinor)}</span>
                  </label>
                </li>
              );
            })}
          </ul>
        )}
        <p className="merge-sum">{mergeSumLine(ticked, opened, all)}</p>
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy || ticked.length < 2}>
            {busy ? 'Merging…' : 'Merge tables'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
