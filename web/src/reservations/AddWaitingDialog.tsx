import { useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import type { WaitingEntry } from '../api/contract/reservations';
import { MayHaveRecorded, NotSent, writeAfterLook } from '../api/lostAnswer';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { MayHaveRecordedNote, NotSentNote } from '../ui/MayHaveRecordedNote';
import { addWaiting, loadWaiting } from './api';
import { formError, guestCount, GUESTS_PROBLEM, waitingSince, waitingUnread } from './rules';

/** "Add guests to the waiting list": how many, and optionally who. */
export function AddWaitingDialog({ onClose, onSaved }: { onClose: () => void; onSaved: () => void }) {
  const [size, setSize] = useState('2');
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const [notSent, setNotSent] = useState<NotSent | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const partySize = guestCount(size);
    if (partySize === null) {
      setError(GUESTS_PROBLEM);
      return;
    }
    setBusy(true);
    setError(null);
    setUnsure(null);
    setNotSent(null);
    try {
      const body = { guestName: name, phone, partySize, notes };
      // The add carries nothing of its own: a lost answer is judged by the list as read at the press,
      // and nothing is sent unless that read succeeded.
      await writeAfterLook<WaitingEntry[], unknown>(loadWaiting, () => addWaiting(body), (before, now) => waitingSince(before, now, body), waitingUnread);
      onSaved();
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) setUnsure(failure);
      else if (failure instanceof NotSent) setNotSent(failure);
      else setError(failure instanceof ApiError ? formError(failure) : errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title="Add guests to the waiting list" onClose={onClose}>
      <form className="res-form" noValidate onSubmit={(e) => void submit(e)}>
        <Field id="wait-size" label="How many guests">
          <input id="wait-size" type="number" inputMode="numeric" min={1} max={100} value={size} onChange={(e) => setSize(e.target.value)} />
        </Field>
        <Field id="wait-name" label="Name (optional)">
          <input id="wait-name" maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field id="wait-phone" label="Phone (optional)">
          <input id="wait-phone" type="tel" maxLength={20} value={phone} onChange={(e) => setPhone(e.target.value)} />
        </Field>
        <Field id="wait-notes" label="Notes (optional)">
          <input id="wait-notes" maxLength={300} placeholder="e.g. a high chair, outside seat" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Add again" />}
        {notSent && <NotSentNote notSent={notSent} busy={busy} />}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy}>
            {busy ? 'Adding…' : unsure ? 'Add again' : 'Add to the list'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
