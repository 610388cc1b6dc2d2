import { Hourglass, UserPlus } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { WaitingEntry, WaitingStatus } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { useEvents } from '../api/events';
import { useSession } from '../api/session';
import { confirmQuestion } from '../ui/confirm';
import { useClock } from '../ui/dates';
import { AddWaitingDialog } from './AddWaitingDialog';
import { loadWaiting, setWaitingStatus } from './api';
import { guestsText, minutesWaited } from './rules';
import { SeatWaitingDialog } from './SeatWaitingDialog';
import { statusLabel, StatusPill } from './statusPill';
import './reservations.css';

const isOpen = (w: WaitingEntry) => w.status === 'waiting' || w.status === 'called';

/** Guests waiting for a table, at the top of the reservations. */
export function WaitingList({ floors, refreshKey }: { floors: Floor[]; refreshKey: unknown }) {
  const { can } = useSession();
  const manage = can('reservations.manage');
  const [entries, setEntries] = useState<WaitingEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [seating, setSeating] = useState<WaitingEntry | null>(null);
  const latest = useRef(0);

  /** A load that succeeds clears the last failure, unless it is the one that follows that failure. */
  const reload = useCallback((keepError = false) => {
    const mine = ++latest.current;
    return loadWaiting().then(
      (list) => {
        if (mine !== latest.current) return;
        setEntries(list);
        if (!keepError) setError(null);
      },
      () => {
        // Nothing is shown while the list cannot be read.
        if (mine === latest.current) setEntries(null);
      },
    );
  }, []);

  useEffect(() => {
    void reload();
    return () => {
      latest.current += 1;
    };
  }, [refreshKey, reload]);
  useEvents((event) => {
    if (event.kind === 'tables.changed' || event.kind === 'resync') void reload();
  });

  const move = async (entry: WaitingEntry, status: WaitingStatus) => {
    if (status === 'cancelled' && !(await confirmQuestion(`Take token ${entry.tokenNo} off the list?`))) return;
    setError(null);
    let failed = false;
    try {
      await setWaitingStatus(entry.id, { status });
    } catch (failure) {
      failed = true;
      setError(errorText(failure));
    }
    await reload(failed);
  };

  if (!entries) return null;
  const open = entries.filter(isOpen);
  const done = entries.filter((w) => !isOpen(w));
  return (
    <section className="waiting" aria-label="Waiting list">
      <div className="waiting__head">
        <Hourglass size={18} aria-hidden="true" />
        <h3>Waiting list</h3>
        <span className="waiting__count">{open.length} waiting</span>
        {manage && (
          <button type="button" className="waiting__add" onClick={() => setAdding(true)}>
            <UserPlus size={16} aria-hidden="true" /> Add guests
          </button>
        )}
      </div>
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      {open.length === 0 ? (
        <p className="muted">Nobody is waiting.</p>
      ) : (
        <ul className="waiting__cards">
          {open.map((w) => (
            <WaitingCard key={w.id} entry={w} manage={manage} onMove={(s) => void move(w, s)} onSeat={() => setSeating(w)} />
          ))}
        </ul>
      )}
      {done.length > 0 && (
        <details className="waiting__done">
          <summary>Done in the last hours ({done.length})</summary>
          <ul>
            {done.map((w) => (
              <li key={w.id}>
                #{w.tokenNo} {w.guestName || 'Guest'} · {guestsText(w.partySize)} · {statusLabel(w.status)}
                {w.tableName ? ` at ${w.tableName}` : ''}
              </li>
            ))}
          </ul>
        </details>
      )}
      {adding && (
        <AddWaitingDialog
          onClose={() => setAdding(false)}
          onSaved={() => {
            setAdding(false);
            void reload();
          }}
        />
      )}
      {seating && (
        <SeatWaitingDialog
          entry={seating}
          floors={floors}
          onClose={() => setSeating(null)}
          onSeated={() => {
            setSeating(null);
            void reload();
          }}
        />
      )}
    </section>
  );
}

function WaitingCard({ entry: w, manage, onMove, onSeat }: { entry: WaitingEntry; manage: boolean; onMove: (status: WaitingStatus) => void; onSeat: () => void }) {
  const now = useClock();
  return (
    <li className={`waiting-card waiting-card--${w.status}`}>
      <span className="waiting-card__token" aria-label={`Token ${w.tokenNo}`}>
        #{w.tokenNo}
      </span>
      <div className="waiting-card__who">
        <b>{w.guestName || 'Guest'}</b>
        <span>
          {guestsText(w.partySize)}
          {w.phone ? ` · ${w.phone}` : ''}
        </span>
        {w.notes && <span className="muted">{w.notes}</span>}
      </div>
      <span className="waiting-card__wait">{minutesWaited(w.createdAt, now)} min</span>
      <StatusPill status={w.status} />
      {manage && (
        <div className="waiting-card__actions">
          {w.status === 'waiting' ? (
            <button type="button" className="secondary" onClick={() => onMove('called')}>
              Call
            </button>
          ) : (
            <button type="button" className="secondary" onClick={() => onMove('waiting')}>
              Back to waiting
            </button>
          )}
          <button type="button" onClick={onSeat}>
            Seat
          </button>
          <button type="button" className="secondary" onClick={() => onMove('left')}>
            Left
          </button>
          <button type="button" className="link-button" onClick={() => onMove('cancelled')}>
            Cancel
          </button>
        </div>
      )}
    </li>
  );
}
