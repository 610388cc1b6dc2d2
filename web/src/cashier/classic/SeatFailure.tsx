export interface SeatProblem {
  reservationId: string;
  orderId: string;
  message: string;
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
