import { Dialog } from '../ui/Dialog';
import { formatMoney } from '../ui/money';
import { ratePreviewText, type RatePreview } from './ratePreview';

export function RateChangeDialog({
  name,
  preview,
  busy,
  onClose,
  onConfirm,
}: {
  name: string;
  preview: RatePreview;
  busy: boolean;
  onClose: () => void;
  onConfirm: () => void;
}) {
  return (
    <Dialog title={`Change rate to ${name}?`} onClose={onClose} className="rate-change">
      <p>{ratePreviewText(preview)}</p>
      <p className="rate-change__sum">
        <span className="muted">{formatMoney(preview.beforeMinor)}</span> → <strong>{formatMoney(preview.afterMinor)}</strong>{' '}
        <span className="muted">(before tax)</span>
      </p>
      <div className="dialog__actions">
        <button type="button" className="secondary" onClick={onClose}>
          Keep as it is
        </button>
        <button type="button" disabled={busy} onClick={onConfirm}>
          Change rate to {name}
        </button>
      </div>
    </Dialog>
  );
}
