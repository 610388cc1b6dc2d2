import type { CardState } from '../tables/cardState';

export interface Progress {
  state: CardState;
  /** The kitchen step, or none. */
  step?: number;
  label: string;
}

const PROGRESS: Record<string, Progress> = {
  received: { state: 'pending', step: 0, label: 'To accept' },
  accepted: { state: 'busy', step: 1, label: 'Accepted' },
  preparing: { state: 'busy', step: 2, label: 'Preparing' },
  ready: { state: 'ready', step: 3, label: 'Food ready' },
  out_for_delivery: { state: 'busy', step: 3, label: 'Out for delivery' },
  served: { state: 'busy', step: 4, label: 'Served' },
  completed: { state: 'closed', label: 'Completed' },
  rejected: { state: 'closed', label: 'Rejected' },
  cancelled: { state: 'closed', label: 'Cancelled' },
  expired: { state: 'closed', label: 'Not answered' },
};

/** Card state, kitchen step and pill label of an outside order's status; an unknown status keeps the main PC's label. */
export function orderProgress(status: string, fallbackLabel: string): Progress {
  return Object.hasOwn(PROGRESS, status) ? PROGRESS[status] : { state: 'busy', label: fallbackLabel };
}
