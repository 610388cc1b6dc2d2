import { Power } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { anyLayerOpen, useLayer } from '../ui/escapeLayers';
import { useFocusTrap } from '../ui/useFocusTrap';
import { closeWindow } from '../ui/window';
import './start.css';

/** Escape asks before the program is closed, only while no list, menu or dialog is open. */
export function CloseGuard() {
  const [open, setOpenState] = useState(false);
  const openRef = useRef(false);
  const setOpen = (value: boolean) => {
    openRef.current = value;
    setOpenState(value);
  };

  // Open, the question is the top layer: Escape closes it like any other.
  useLayer(open, () => setOpen(false));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || openRef.current || anyLayerOpen()) return;
      event.preventDefault();
      setOpen(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  if (!open) return null;
  const confirm = () => {
    setOpen(false);
    void closeWindow();
  };
  return <CloseGuardBox onCancel={() => setOpen(false)} onConfirm={confirm} />;
}

/** The question itself: it takes the focus on "Yes, close", keeps it, and gives it back when it goes. */
function CloseGuardBox({ onCancel, onConfirm }: { onCancel: () => void; onConfirm: () => void }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const yesRef = useRef<HTMLButtonElement>(null);
  useFocusTrap(boxRef, yesRef);
  return (
    <div className="close-guard">
      <div className="close-guard__box" ref={boxRef} tabIndex={-1} role="alertdialog" aria-modal="false" aria-label="Close Tavolen">
        <span className="close-guard__icon" aria-hidden="true">
          <Power size={28} />
        </span>
        <h2>Close Tavolen?</h2>
        <p>Are you sure you want to close the application?</p>
        <p className="muted">The server keeps running for Pocketa phones and the kitchen.</p>
        <div className="close-guard__actions">
          <button type="button" className="secondary" onClick={onCancel}>
            Cancel <kbd>Esc</kbd>
          </button>
          <button type="button" className="danger" ref={yesRef} onClick={onConfirm}>
            Yes, close <kbd>Enter</kbd>
          </button>
        </div>
      </div>
    </div>
  );
}
