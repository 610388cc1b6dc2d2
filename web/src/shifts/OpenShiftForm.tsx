import { LockOpen } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import { answerMayBeLost, outcomeNotKnownText } from '../api/lostAnswer';
import { formatMoney, parseMoney } from '../ui/money';
import { loadCurrentShift, openShift } from './api';
import { MoneyField } from './MoneyField';

/** Said when the person's shift was open before this press: what it holds, never as opened here. */
export const alreadyOpenText = (openingMinor: number, typedMinor: number) =>
  `Your shift was already open, with ${formatMoney(openingMinor)} opening cash: the ${formatMoney(typedMinor)} you typed was not recorded.`;

/** Counts the drawer and opens the user's shift; `onOpened` runs once the main PC accepted it. */
export function OpenShiftForm({ onOpened }: { onOpened: () => void }) {
  const [cash, setCash] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [openAlready, setOpenAlready] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const amount = cash.trim() === '' ? 0 : parseMoney(cash);
    if (amount === null) {
      setError('Enter the cash in the drawer, e.g. 2000.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await openShift(amount);
      onOpened();
    } catch (failure) {
      // After a lost answer, or when the shift is open already (here or on another
      // screen of the same person), the current shift says what to show.
      const lost = answerMayBeLost(failure);
      const refused = failure instanceof ApiError && failure.code === 'SHIFT_OPEN';
      const open = refused || lost ? await loadCurrentShift().then((c) => c.shift ?? null, () => undefined) : null;
      if (open && (refused || open.openingCashMinor !== amount)) {
        // One shift per person: open with other cash, it is not this press's.
        setOpenAlready(alreadyOpenText(open.openingCashMinor, amount));
      } else if (open) onOpened();
      else if (lost && open === undefined) setError(outcomeNotKnownText({ maybe: 'your shift may have been opened', check: 'Pressing Open shift again checks it first.' }));
      else setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  if (openAlready) {
    return (
      <div className="shift-form">
        <p className="error-text" role="alert">
          {openAlready}
        </p>
        <div className="dialog__actions">
          <button type="button" onClick={onOpened}>
            Continue with this shift
          </button>
        </div>
      </div>
    );
  }

  return (
    <form className="shift-form" onSubmit={submit} noValidate>
      <p className="hint">Count the cash in the drawer to start your shift. Payments you take are recorded against this shift.</p>
      <MoneyField id="shift-opening-cash" label="Opening cash" value={cash} onChange={setCash} error={error} />
      <div className="dialog__actions">
        <button type="submit" disabled={busy}>
          <LockOpen size={18} aria-hidden="true" /> {busy ? 'Opening…' : 'Open shift'}
        </button>
      </div>
    </form>
  );
}
