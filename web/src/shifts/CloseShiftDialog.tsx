import { Lock, Printer } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import type { ShiftReport } from '../api/contract/shifts';
import { answerMayBeLost, writeOrRecheck } from '../api/lostAnswer';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { parseMoney } from '../ui/money';
import { closeShift, loadShiftReport } from './drawerApi';
import { MoneyField } from './MoneyField';
import { ShiftSummary } from './ShiftSummary';

export const CLOSED_ELSEWHERE = 'This shift was already closed elsewhere. The count shown is the one recorded there, not the one typed here.';

/** Neither the close's answer nor the shift read after it came back. */
export const MAYBE_CLOSED = 'No answer came back, and the shift could not be read: it may have been closed. Pressing Close shift again checks it; a shift is never closed twice.';

/** Counts the drawer and closes the shift; `onClose` is told whether it was closed. */
export function CloseShiftDialog({ shiftId, onClose }: { shiftId: string; onClose: (closed: boolean) => void }) {
  const [report, setReport] = useState<ShiftReport | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [counted, setCounted] = useState('');
  const [notes, setNotes] = useState('');
  const [countedError, setCountedError] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [closed, setClosed] = useState(false);
  // Closed, but not by this press: the figures shown are someone else's count.
  const [elsewhere, setElsewhere] = useState(false);

  useEffect(() => {
    let live = true;
    loadShiftReport(shiftId).then(
      (answer) => live && setReport(answer),
      (error) => live && setLoadError(errorText(error)),
    );
    return () => {
      live = false;
    };
  }, [shiftId]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || counted.trim() === '') return;
    const countedCashMinor = parseMoney(counted);
    if (countedCashMinor === null) {
      setCountedError('Enter the cash you counted.');
      return;
    }
    setCountedError(null);
    setFailure(null);
    setBusy(true);
    try {
      // After a lost answer only a close with the count typed here is taken as this press's.
      const answer = await writeOrRecheck<{ report: ShiftReport; mine: boolean }>(
        async () => ({ report: await closeShift(shiftId, { countedCashMinor, notes }), mine: true }),
        async () => {
          const now = await loadShiftReport(shiftId);
          if (now.shift.countedCashMinor === null) return null;
          return { report: now, mine: now.shift.countedCashMinor === countedCashMinor };
        },
        { maybe: 'the shift may have been closed', check: 'Pressing Close shift again checks it.' },
      ).catch(async (error: unknown) => {
        if (!(error instanceof ApiError && error.code === 'SHIFT_CLOSED')) throw error;
        const report = await loadShiftReport(shiftId).catch(() => Promise.reject(error));
        // An earlier press whose answer and read-back were lost may have closed it: closed with the count typed here is that close.
        return { report, mine: report.shift.countedCashMinor === countedCashMinor };
      });
      setReport(answer.report);
      setLoadError(null);
      setElsewhere(!answer.mine);
      setClosed(true);
    } catch (error) {
      setFailure(answerMayBeLost(error) ? MAYBE_CLOSED : errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const close = () => onClose(closed);
  return (
    <Dialog title={closed ? 'Shift closed' : 'Close shift'} onClose={close} className="dialog--narrow shift-close">
      {report ? (
        <ShiftSummary report={report} />
      ) : loadError ? (
        <p className="shift-form__error" role="alert">
          {loadError}
        </p>
      ) : (
        <p className="muted">Loading…</p>
      )}
      {closed && elsewhere && (
        <p className="shift-form__error" role="alert">
          {CLOSED_ELSEWHERE}
        </p>
      )}
      {closed ? (
        <div className="dialog__actions shift-close__done">
          <button type="button" className="secondary" onClick={() => window.print()}>
            <Printer size={18} aria-hidden="true" /> Print
          </button>
          <button type="button" onClick={close}>
            Done
          </button>
        </div>
      ) : (
        <form className="shift-form" onSubmit={submit} noValidate>
          <MoneyField
            id="shift-counted-cash"
            label="Cash counted in the drawer"
            hint="Count the notes and coins before closing."
            value={counted}
            onChange={setCounted}
            error={countedError}
            autoFocus
          />
          <Field id="shift-close-notes" label="Notes">
            <input id="shift-close-notes" type="text" maxLength={500} value={notes} onChange={(e) => setNotes(e.target.value)} />
          </Field>
          {failure && (
            <p className="shift-form__error" role="alert">
              {failure}
            </p>
          )}
          <div className="dialog__actions">
            <button type="button" className="secondary" onClick={close}>
              Keep shift open
            </button>
            <button type="submit" disabled={busy || counted.trim() === ''}>
              <Lock size={18} aria-hidden="true" /> Close shift
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
