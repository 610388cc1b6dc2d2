import { ApiError, BAD_ANSWER_MESSAGE, apiObject, apiPost } from './client';
import { Field } from '../ui/Field';

export interface Approval {
  username: string;
  pin: string;
}

export const emptyApproval: Approval = { username: '', pin: '' };

export function approvalsRequest(body: unknown) {
  return apiPost<{ approvalToken?: string }>('/api/v1/auth/approvals', body);
}

/** Asks the main PC for a manager's approval and returns its token. */
export async function requestApproval(permission: string, approval: Approval, reason: string): Promise<string> {
  const trimmedReason = reason.trim();
  const answer = await apiObject<{ approvalToken?: unknown }>('POST', '/api/v1/auth/approvals', {
    permission,
    approverUsername: approval.username.trim(),
    pin: approval.pin,
    reason: trimmedReason === '' ? permission : trimmedReason,
  });
  if (typeof answer.approvalToken !== 'string' || answer.approvalToken === '') {
    throw new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE);
  }
  return answer.approvalToken;
}

/** The permission that an APPROVAL_REQUIRED message names in round brackets. */
export function permissionFromMessage(message: string, fallback: string): string {
  const match = /\(([a-z_.]+)\)/.exec(message);
  return match ? match[1] : fallback;
}

export function ApprovalBox({
  idPrefix,
  value,
  onChange,
}: {
  idPrefix: string;
  value: Approval;
  onChange: (next: Approval) => void;
}) {
  return (
    <div className="approval-box">
      <p className="muted">A manager needs to approve this.</p>
      <div className="approval-box__grid">
        <Field id={`${idPrefix}-approver`} label="Manager username" required>
          <input
            id={`${idPrefix}-approver`}
            type="text"
            autoComplete="off"
            required
            value={value.username}
            onChange={(e) => onChange({ ...value, username: e.target.value })}
          />
        </Field>
        <Field id={`${idPrefix}-pin`} label="Manager PIN" required>
          <input
            id={`${idPrefix}-pin`}
            type="password"
            inputMode="numeric"
            autoComplete="off"
            required
            value={value.pin}
            onChange={(e) => onChange({ ...value, pin: e.target.value })}
          />
        </Field>
      </div>
    </div>
  );
}
