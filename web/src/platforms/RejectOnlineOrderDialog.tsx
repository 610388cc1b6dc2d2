import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';

/** Rejects a platform order: the platform may show the reason to the customer, so one is required. */
export function RejectOnlineOrderDialog({
  title,
  confirm,
  onClose,
  onConfirm,
}: {
  title: string;
  confirm: string;
  onClose: () => void;
  onConfirm: (reason: string) => Promise<void>;
}) {
  const [reason, setReason] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const disabled = running || reason.trim().length < 3;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (disabled) return;
    setRunning(true);
    setError(null);
    try {
      await onConfirm(reason.trim());
    } catch (failure) {
      setError(errorText(failure));
      setRunning(false);
    }
  };

  return (
    <Dialog title={title} onClose={onClose}>
      <form onSubmit={(e) => void submit(e)}>
        <Field id="online-reject-reason" label="Reason (the platform may show it to the customer)" required>
          <input id="online-reject-reason" required autoFocus maxLength={200} placeholder="e.g. item out of stock" value={reason} disabled={running} onChange={(e) => setReason(e.target.value)} />
        </Field>
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={running} onClick={onClose}>
            Back
          </button>
          <button type="submit" className="danger" disabled={disabled}>
            {running ? 'Please wait…' : confirm}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
