const LABELS: Record<string, string> = {
  booked: 'Booked',
  seated: 'Seated',
  cancelled: 'Cancelled',
  no_show: 'No-show',
  waiting: 'Waiting',
  called: 'Called',
  left: 'Left',
};

export const statusLabel = (status: string) => (Object.hasOwn(LABELS, status) ? LABELS[status] : status);

/** A booking's or a waiting guest's status as a coloured pill. */
export function StatusPill({ status }: { status: string }) {
  return <span className={`res-pill res-pill--${status}`}>{statusLabel(status)}</span>;
}
