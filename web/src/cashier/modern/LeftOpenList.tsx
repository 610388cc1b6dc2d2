import type { LeftOpen } from './quickBills';

/** Empty quick bills the main PC has not released yet: the cashier can close them from here. */
export function LeftOpenList({ entries, error, onClose, onOpen }: { entries: LeftOpen[]; error: string | null; onClose: (entry: LeftOpen) => void; onOpen: (entry: LeftOpen) => void }) {
  if (entries.length === 0) return null;
  return (
    <section className="left-open" aria-label="Empty takeaway orders left open">
      <strong className="left-open__title">Empty takeaway orders left open</strong>
      {error && (
        <span className="left-open__error" role="alert">
          {error}
        </span>
      )}
      <ul className="left-open__list">
        {entries.map((entry) => (
          <li key={entry.id} className="left-open__entry">
            <span>#{entry.orderNumber}</span>
            <button type="button" className="secondary" aria-label={`Open takeaway #${entry.orderNumber}`} onClick={() => onOpen(entry)}>
              Open
            </button>
            <button type="button" aria-label={`Close takeaway #${entry.orderNumber}`} onClick={() => onClose(entry)}>
              Close
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
