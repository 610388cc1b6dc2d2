import { ArrowDownToLine, ArrowUpFromLine, Lock, LockOpen, RotateCw } from 'lucide-react';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useSession } from '../api/session';
import { Dialog } from '../ui/Dialog';
import { CashMoveDialog } from './CashMoveDialog';
import { CloseShiftDialog } from './CloseShiftDialog';
import { OpenShiftForm } from './OpenShiftForm';
import { useShift } from './ShiftContext';
import './shifts.css';

type Open = 'open' | 'in' | 'out' | 'close' | null;

/**
 * The cashier's shift actions: Open shift without one; Cash in and Cash out
 * (with the drawer right) and Close shift with one. `onDone` runs whenever one
 * of its dialogs closes.
 */
export function ShiftBar({ onDone }: { onDone?: () => void }) {
  const { can } = useSession();
  const { current, error, refresh } = useShift();
  const [open, setOpen] = useState<Open>(null);
  if (!can('bills.settle')) return null;

  const done = () => {
    setOpen(null);
    onDone?.();
  };

  if (!current) {
    // Without this the cashier would have no way to open a shift and no word why.
    if (!error) return null;
    return (
      <div className="shift-bar shift-bar--failed" role="group" aria-label="Shift">
        <span className="shift-bar__error" role="alert">
          Your shift could not be loaded: {error}
        </span>
        <button type="button" className="shift-bar__button" onClick={refresh}>
          <RotateCw size={16} aria-hidden="true" /> Try again
        </button>
      </div>
    );
  }

  const shift = current.shift;
  return (
    <div className="shift-bar" role="group" aria-label="Shift">
      {shift ? (
        <>
          {can('cash.drawer') && (
            <>
              <button type="button" className="shift-bar__button" onClick={() => setOpen('in')}>
                <ArrowDownToLine size={18} aria-hidden="true" /> Cash in
              </button>
              <button type="button" className="shift-bar__button" onClick={() => setOpen('out')}>
                <ArrowUpFromLine size={18} aria-hidden="true" /> Cash out
              </button>
            </>
          )}
          <button type="button" className="shift-bar__button" onClick={() => setOpen('close')}>
            <Lock size={18} aria-hidden="true" /> Close shift
          </button>
        </>
      ) : (
        <button type="button" className="shift-bar__button shift-bar__button--open" onClick={() => setOpen('open')}>
          <LockOpen size={18} aria-hidden="true" /> Open shift
        </button>
      )}
      {/* Drawn into the body: the Classic header's button look must not reach the dialogs. */}
      {createPortal(
        <>
          {open === 'open' && (
        <Dialog title="Open shift" onClose={done} className="dialog--narrow">
          <OpenShiftForm
            onOpened={() => {
              refresh();
              done();
            }}
          />
        </Dialog>
      )}
      {shift && (open === 'in' || open === 'out') && <CashMoveDialog shiftId={shift.id} kind={open} onClose={done} />}
          {shift && open === 'close' && (
            <CloseShiftDialog
              shiftId={shift.id}
              onClose={(closed) => {
                if (closed) refresh();
                done();
              }}
            />
          )}
        </>,
        document.body,
      )}
    </div>
  );
}
