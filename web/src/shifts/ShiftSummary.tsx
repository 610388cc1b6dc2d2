import type { ShiftReport } from '../api/contract/shifts';
import { methodLines, summaryRows } from './summary';

/** The drawer of a shift: what came in and went out, what should be there, and what was counted. */
export function ShiftSummary({ report }: { report: ShiftReport }) {
  const methods = methodLines(report);
  return (
    <section className="shift-summary" aria-label="Shift summary">
      <dl className="shift-summary__list">
        {summaryRows(report).map((row) => (
          <div key={row.label} className={`shift-summary__row${row.strong ? ' shift-summary__row--strong' : ''}${row.tone ? ` shift-summary__row--${row.tone}` : ''}`}>
            <dt>{row.label}</dt>
            <dd>{row.value}</dd>
          </div>
        ))}
      </dl>
      <h3 className="shift-summary__heading">By payment method</h3>
      {methods.length === 0 ? (
        <p className="shift-summary__none">No payments yet.</p>
      ) : (
        <dl className="shift-summary__list">
          {methods.map((m, i) => (
            <div key={i} className="shift-summary__row">
              <dt>{m.label}</dt>
              <dd>{m.value}</dd>
            </div>
          ))}
        </dl>
      )}
    </section>
  );
}
