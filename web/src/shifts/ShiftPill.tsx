import { useSession } from '../api/session';
import { useShift } from './ShiftContext';
import './shifts.css';

export const openedTime = (openedAt: string) => new Date(openedAt).toLocaleTimeString('en-IN', { hour: '2-digit', minute: '2-digit' });

/** The status bar's sign that the cashier's shift is open, and since when. */
export function ShiftPill() {
  const { can } = useSession();
  const shift = useShift().current?.shift;
  if (!can('bills.settle') || !shift) return null;
  return (
    <span className="shift-pill" role="status">
      <span className="shift-pill__dot" aria-hidden="true" />
      Shift open · {openedTime(shift.openedAt)}
    </span>
  );
}
