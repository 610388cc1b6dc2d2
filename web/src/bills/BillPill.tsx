import type { BillStatus } from '../api/contract/bills';
import { STATUS_LABELS } from './billRules';

/** A bill's status as a coloured pill; the label may say "Cancelled" or "Merged" instead. */
export function BillPill({ status, label = STATUS_LABELS[status] ?? status }: { status: BillStatus; label?: string }) {
  return <span className={`bill-pill bill-pill--${status}`}>{label}</span>;
}
