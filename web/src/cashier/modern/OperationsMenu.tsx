import { Wallet } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { ShiftBar, ShiftDialogs, type ShiftDialog } from '../../shifts/ShiftBar';
import { useShift } from '../../shifts/ShiftContext';
import { useLayer } from '../../ui/escapeLayers';

/** Presses inside a dialog (the shift dialogs are drawn into the body) do not count as outside. */
const insideDialog = (target: EventTarget | null) => target instanceof Element && target.closest('.dialog-backdrop') !== null;

/**
 * The navigation's wallet button: the shift and cash drawer in a small pop-up
 * beside the bar. A dialog chosen there takes the pop-up's place and lives on
 * its own: no press outside the pop-up (nor the keyboard's, which lies
 * outside it) takes what was typed; it closes by its own buttons or Escape,
 * and the focus comes back to this button.
 */
export function OperationsMenu() {
  const [open, setOpen] = useState(false);
  const [dialog, setDialog] = useState<ShiftDialog | null>(null);
  const popId = useId();
  const [top, setTop] = useState(0);
  const shiftOpen = Boolean(useShift().current?.shift);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popRef = useRef<HTMLDivElement>(null);
  useLayer(open, () => setOpen(false));

  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (popRef.current?.contains(target) || buttonRef.current?.contains(target) || insideDialog(event.target)) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', press);
    return () => document.removeEventListener('mousedown', press);
  }, [open]);

  const label = shiftOpen ? 'Operations · your shift is open' : 'Operations · no shift is open';
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={`nav2__button${open ? ' nav2__button--on' : ''}`}
        aria-label={label}
        title={label}
        aria-expanded={open}
        aria-controls={popId}
        onClick={() => {
          setTop(buttonRef.current?.getBoundingClientRect().top ?? 0);
          setOpen((o) => !o);
        }}
      >
        <Wallet size={20} aria-hidden="true" />
        <span className={`nav2__shift-dot nav2__shift-dot--${shiftOpen ? 'open' : 'none'}`} aria-hidden="true" />
      </button>
      {open && (
        <div ref={popRef} id={popId} className="ops-menu" role="group" aria-label="Shift and cash drawer" style={{ top }}>
          <h2 className="ops-menu__title">Shift &amp; cash drawer</h2>
          <ShiftBar
            onOpen={(chosen) => {
              setDialog(chosen);
              setOpen(false);
            }}
          />
        </div>
      )}
      <ShiftDialogs open={dialog} onDone={() => setDialog(null)} />
    </>
  );
}
