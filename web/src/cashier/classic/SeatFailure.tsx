import { useCallback, useState } from 'react';
import { errorText } from '../../api/client';
import { reportSeated } from '../api';

export interface SeatProblem {
  reservationId: string;
  orderId: string;
  message: string;
}

/**
 * Marks a booking seated by the order made for it; a failure is kept (with a
 * retry) until it is marked seated, since the booking would still say "booked".
 */
export function useSeating(reload: () => void) {
  const [seatProblem, setSeatProblem] = useState<SeatProblem | null>(null);
  const seat = useCallback(
    async (reservationId: string, orderId: string) => {
      try {
        await reportSeated(reservationId, orderId);
        setSeatProblem(null);
        reload();
      } catch (failure) {
        setSeatProblem({ reservationId, orderId, message: errorText(failure) });
      }
    },
    [reload],
  );
  return { seatProblem, setSeatProblem, seat };
}

/** The booking still says "booked" although its table has an order: say so until it is marked seated. */
export function SeatFailure({ problem, onRetry, onDismiss, className = 'classic__seat' }: { problem: SeatProblem; onRetry: () => void; onDismiss: () => void; className?: string }) {
  return (
    <div className={className} role="alert">
      <span>{`The booking could not be marked seated: ${problem.message}`}</span>
      <button type="button" onClick={onRetry}>
        Try again
      </button>
      <button type="button" className="secondary" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

/** What became of an earlier order creation whose answer was lost, said until it is dismissed. */
export function EarlierCreation({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div className="classic__seat classic__earlier" role="status">
      <span>{text}</span>
      <button type="button" className="secondary" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}
