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

export type ShiftDialog = 'open' | 'in' | 'out' | 'close';

/**
 * The dialog of a shift action, drawn into the body: the Classic header's
 * button look must not reach it, and a pop-up it was opened from may close
 * under it without taking what was typed.
 */
export function ShiftDialogs({ open, onDone }: { open: ShiftDialog | null; onDone: () => void }) {
  const { current, refresh } = useShift();
  const shift = current?.shift ?? null;
  if (open === null) return null;
  return createPortal(
    <>
      {open === 'open' && (
        <Dialog title="Open shift" onClose={onDone} className="dialog--narrow">
          <OpenShiftForm
            onOpened={() => {
              refresh();
              onDone();
            }}
          />
        </Dialog>
      )}
      {shift && (open === 'in' || open === 'out') && <CashMoveDialog shiftId={shift.id} kind={open} onClose={onDone} />}
      {shift && open === 'close' && (
        <CloseShiftDialog
          shiftId={shift.id}
          onClose={(closed) => {
            if (closed) refresh();
            onDone();
          }}
        />
      )}
    </>,
    document.body,
  );
}

/**
 * The cashier's shift actions: Open shift without one; Cash in and Cash out
 * (with the drawer right) and Close shift with one. `onDone` runs whenever one
 * of its dialogs closes. With `onOpen` the bar only says which dialog was
 * asked for, and its owner draws `ShiftDialogs` where it lives on.
 */
export function ShiftBar({ onDone, onOpen }: { onDone?: () => void; onOpen?: (dialog: ShiftDialog) => void }) {
  const { can } = useSession();
  const { current, error, refresh } = useShift();
  const [open, setOpen] = useState<ShiftDialog | null>(null);
  if (!can('bills.settle')) return null;

  const show = (dialog: ShiftDialog) => (onOpen ? onOpen(dialog) : setOpen(dialog));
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
              <button type="button" className="shift-bar__button" onClick={() => show('in')}>
                <ArrowDownToLine size={18} aria-hidden="true" /> Cash in
              </button>
              <button type="button" className="shift-bar__button" onClick={() => show('out')}>
                <ArrowUpFromLine size={18} aria-hidden="true" /> Cash out
              </button>
            </>
          )}
          <button type="button" className="shift-bar__button" onClick={() => show('close')}>
            <Lock size={18} aria-hidden="true" /> Close shift
          </button>
        </>
      ) : (
        <button type="button" className="shift-bar__button shift-bar__button--open" onClick={() => show('open')}>
          <LockOpen size={18} aria-hidden="true" /> Open shift
        </button>
      )}
      {!onOpen && <ShiftDialogs open={open} onDone={done} />}
    </div>
  );
}
