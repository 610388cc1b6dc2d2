import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { Dialog } from '../ui/Dialog';
import { useDialogFit } from '../ui/useDialogFit';
import { useLayer } from '../ui/escapeLayers';
import { useFocusTrap } from '../ui/useFocusTrap';

/**
 * The frame of the options and change dialogs: the shared dialog with the
 * heading in its header, or, with a side panel, a pair of the dialog and the
 * panel in one modal frame.
 */
export function ChangeDialogFrame({
  title,
  heading,
  onClose,
  side,
  children,
}: {
  title: string;
  heading: ReactNode;
  onClose: () => void;
  side?: ReactNode;
  children: ReactNode;
}) {
  if (!side) {
    return (
      <Dialog title={title} heading={heading} onClose={onClose} className="change-dialog">
        {children}
      </Dialog>
    );
  }
  return (
    <PairFrame title={title} heading={heading} onClose={onClose} side={side}>
      {children}
    </PairFrame>
  );
}

function PairFrame({
  title,
  heading,
  onClose,
  side,
  children,
}: {
  title: string;
  heading: ReactNode;
  onClose: () => void;
  side: ReactNode;
  children: ReactNode;
}) {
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
  return (
    <div className="dialog-backdrop" ref={backdropRef} onKeyDown={onKeyDown}>
      <div className="dialog change-pair" ref={panelRef} role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <div className="change-pair__dialog change-dialog">
          <div className="dialog__header">{heading}</div>
          <div className="dialog__body">{children}</div>
        </div>
        <div className="change-pair__side">{side}</div>
      </div>
    </div>
  );
}
