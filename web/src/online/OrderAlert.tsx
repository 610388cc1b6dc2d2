import { BellRing, type LucideIcon } from 'lucide-react';
import { createPortal } from 'react-dom';
import { useLayer } from '../ui/escapeLayers';
import { alertStack } from './alertStack';
import './online.css';

/** The pop-up of a waiting-orders alert, fixed at the bottom right above everything. */
export function OrderAlert({
  label,
  heading,
  line,
  icon: Icon = BellRing,
  openLabel = 'OPEN',
  busy = false,
  error,
  onOpen,
  onLater,
}: {
  label: string;
  heading: string;
  line: string;
  icon?: LucideIcon;
  openLabel?: string;
  busy?: boolean;
  error?: string | null;
  onOpen: () => void;
  onLater: () => void;
}) {
  // Shown, it is open over the page like a list or menu: Escape is "Later".
  useLayer(true, onLater);
  return createPortal(
    <div className="order-alert" role="alertdialog" aria-label={label}>
      <Icon size={28} aria-hidden="true" className="order-alert__bell" />
      <div className="order-alert__text">
        <b>{heading}</b>
        <span>{line}</span>
      </div>
      {error && (
        <p className="error-text order-alert__error" role="alert">
          {error}
        </p>
      )}
      <div className="order-alert__actions">
        <button type="button" disabled={busy} onClick={onOpen}>
          {openLabel}
        </button>
        <button type="button" className="link-button" onClick={onLater}>
          Later
        </button>
      </div>
    </div>,
    alertStack(),
  );
}
