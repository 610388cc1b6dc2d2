import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { useDialogFit } from './useDialogFit';
import { useLayer } from './escapeLayers';
import { useFocusTrap } from './useFocusTrap';

export interface DialogProps {
  title: string;
  onClose: () => void;
  children?: ReactNode;
  wide?: boolean;
  className?: string;
  heading?: ReactNode;
}

export function Dialog({ title, onClose, children, wide = false, className, heading }: DialogProps) {
  const backdropRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFit(backdropRef, panelRef);
  useFocusTrap(panelRef);
  useLayer(true);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onClose();
  };

  const classes = ['dialog', wide ? 'dialog--wide' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <div className="dialog-backdrop" ref={backdropRef} onKeyDown={onKeyDown}>
      <div className={classes} ref={panelRef} role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <div className="dialog__header">
          {heading ?? <h2>{title}</h2>}
          <button type="button" className="secondary" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="dialog__body">{children}</div>
      </div>
    </div>
  );
}
