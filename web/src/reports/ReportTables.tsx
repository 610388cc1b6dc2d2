import type { ListReport } from '../api/contract';
import { isRightAligned, listCell, listTotalCell, NOTHING, tableCell } from './format';
import { totalsRow, type AnyTable } from './summaryTables';
import { formatMoney } from '../ui/money';

/** A column reads as figures (right-aligned, equal-width digits) when it is money or holds only numbers. */
const isFigures = (t: AnyTable, i: number) => t.columns[i].money || (t.rows.length > 0 && t.rows.every((row) => typeof t.columns[i].value(row) === 'number'));

/**
 * A table of the sales summary or the delivery report: its title, then
 * "Nothing in this period." or the rows, with a totals row when asked.
 */
export function SummaryTable({ table, withTotals, emptyIsAbsent = true }: { table: AnyTable; withTotals: boolean; emptyIsAbsent?: boolean }) {
  const totals = withTotals ? totalsRow(table) : null;
  const figures = table.columns.map((_, i) => isFigures(table, i));
  const cls = (i: number) => (figures[i] ? 'report-table__num' : undefined);
  return (
    <section className="report-table" aria-label={table.title}>
      <h4 className="report-table__title">{table.title}</h4>
      {table.rows.length === 0 ? (
        <p className="muted report-table__empty">{NOTHING}</p>
      ) : (
        <div className="report-table__scroll">
          <table>
            <thead>
              <tr>
                {table.columns.map((c, i) => (
                  <th key={c.label} scope="col" className={cls(i)}>
                    {c.label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {table.rows.map((row, r) => (
                <tr key={r}>
                  {table.columns.map((c, i) => (
                    <td key={c.label} className={cls(i)}>
                      {tableCell(c.value(row), !!c.money, { emptyIsAbsent })}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
            {totals && (
              <tfoot>
                <tr className="report-table__totals">
                  {totals.map((value, i) => (
                    <td key={table.columns[i].label} className={cls(i)}>
                      {typeof value === 'number' ? formatMoney(value) : value}
                    </td>
                  ))}
                </tr>
              </tfoot>
            )}
          </table>
        </div>
      )}
    </section>
  );
}

/** The rows of an open list report, cells drawn by their column's kind. */
export function ListTable({ report }: { report: ListReport }) {
  if (report.rows.length === 0) return <p className="muted report-table__empty">{NOTHING}</p>;
  const cls = (kind: string) => (isRightAligned(kind) ? 'report-table__num' : undefined);
  return (
    <div className="report-table report-table--list">
      <div className="report-table__scroll">
        <table aria-label={report.title}>
          <thead>
            <tr>
              {report.columns.map((c) => (
                <th key={c.key} scope="col" className={cls(c.kind)}>
                  {c.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {report.rows.map((row, r) => (
              <tr key={r}>
                {report.columns.map((c) => (
                  <td key={c.key} className={c.kind === 'rating' && typeof row[c.key] === 'number' ? 'report-table__stars' : cls(c.kind)}>
                    {listCell(row[c.key], c.kind)}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          {report.totals && (
            <tfoot>
              <tr className="report-table__totals">
                {report.columns.map((c) => (
                  <td key={c.key} className={cls(c.kind)}>
                    {listTotalCell(report.totals![c.key], c.kind)}
                  </td>
                ))}
              </tr>
            </tfoot>
          )}
        </table>
      </div>
    </div>
  );
}
