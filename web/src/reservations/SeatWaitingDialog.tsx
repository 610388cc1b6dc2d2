import { useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import type { WaitingEntry } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { setWaitingStatus } from './api';
import { formError, freeTables, guestsText } from './rules';

/** "Seat token …": a free table for the waiting guests. */
export function SeatWaitingDialog({ entry, floors, onClose, onSeated }: { entry: WaitingEntry; floors: Floor[]; onClose: () => void; onSeated: () => void }) {
  const [tableId, setTableId] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const groups = freeTables(floors);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || tableId === '') return;
    setBusy(true);
    setError(null);
    try {
      const table = floors.flatMap((f) => f.tables).find((t) => t.id === tableId);
      await setWaitingStatus(entry.id, { status: 'seated', tableId }, table?.name ?? null);
      onSeated();
    } catch (failure) {
      setError(failure instanceof ApiError ? formError(failure) : errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Seat token ${entry.tokenNo}`} onClose={onClose}>
      <form className="res-form" noValidate onSubmit={(e) => void submit(e)}>
        <p>
          {entry.guestName || 'Guest'} · {guestsText(entry.partySize)}
        </p>
        <Field id="seat-table" label="Free table">
          <select id="seat-table" value={tableId} onChange={(e) => setTableId(e.target.value)}>
            <option value="">Choose a table…</option>
            {groups.map((g) => (
              <optgroup key={g.floor} label={g.floor}>
                {g.tables.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name} ({t.seats} seats)
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </Field>
        {groups.length === 0 && <p className="notice">There is no free table right now.</p>}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy || tableId === ''}>
            {busy ? 'Seating…' : 'Seat them'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
