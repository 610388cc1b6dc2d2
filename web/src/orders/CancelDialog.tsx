import { useState, type FormEvent } from 'react';
import { ApiError, BAD_ANSWER_MESSAGE, errorText } from '../api/client';
import { ApprovalBox, approvalsRequest, emptyApproval, type Approval } from '../api/approvals';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';

/** The approval of a cancel, with the name, PIN and reason exactly as typed. */
async function cancelApproval(approval: Approval, reason: string): Promise<string> {
  const answer = await approvalsRequest({
    permission: 'orders.cancel',
    approverUsername: approval.username,
    pin: approval.pin,
    reason,
  });
  if (typeof answer?.approvalToken !== 'string' || answer.approvalToken === '') {
    throw new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE);
  }
  return answer.approvalToken;
}

/** Confirms a cancellation, with a reason and a manager's approval where they are needed. */
export function CancelDialog({
  title,
  sent,
  canCancel,
  confirmOnly = false,
  message = '',
  busy,
  onClose,
  onConfirm,
}: {
  title: string;
  sent: boolean;
  canCancel: boolean;
  confirmOnly?: boolean;
  message?: string;
  busy: boolean;
  onClose: () => void;
  onConfirm: (reason: string, approvalToken?: string) => Promise<void>;
}) {
  const [reason, setReason] = useState('');
  const [approval, setApproval] = useState(emptyApproval);
  const [error, setError] = useState<string | null>(null);
  const [working, setWorking] = useState(false);

  const needsApproval = sent && !canCancel && !confirmOnly;
  const disabled =
    working ||
    busy ||
    (!confirmOnly && sent && reason.trim().length < 3) ||
    (needsApproval && (approval.username === '' || approval.pin === ''));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (disabled) return;
    setError(null);
    setWorking(true);
    try {
      const token = needsApproval ? await cancelApproval(approval, reason) : undefined;
      await onConfirm(reason, token);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  return (
    <Dialog title={title} onClose={onClose}>
      <form onSubmit={(e) => void submit(e)}>
        {confirmOnly ? (
          <p>{message}</p>
        ) : (
          <>
            {sent && <p className="notice">This was already sent to the kitchen. The cancellation is recorded in the audit log.</p>}
            <Field id="cancel-reason" label="Reason" required={sent}>
              <input
                id="cancel-reason"
                placeholder="e.g. customer changed their mind"
                value={reason}
                onChange={(e) => setReason(e.target.value)}
              />
            </Field>
            {needsApproval && <ApprovalBox idPrefix="cancel" value={approval} onChange={setApproval} />}
          </>
        )}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={working || busy} onClick={onClose}>
            Keep it
          </button>
          <button type="submit" className="danger" disabled={disabled}>
            {working ? 'Cancelling…' : needsApproval ? 'Approve and cancel' : 'Cancel it'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
