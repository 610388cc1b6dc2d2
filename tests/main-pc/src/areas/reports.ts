import type { DeliveryReport, ListReport, PosSummary, ReportWaiter } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { isDate } from '../model/businessDay.ts';
import { deliveryReport } from '../model/deliveryReport.ts';
import type { Permission } from '../model/permissions.ts';
import { isListKind, listReport, salesSummary, type Range } from '../model/reports.ts';
import type { Api, Ctx } from '../rules.ts';

/** Any of these opens the POS Report. */
const REPORTS: readonly Permission[] = ['reports.pos', 'reports.sales', 'reports.financial'];

/** `from` and `to` (YYYY-MM-DD); a From after the To is an empty range. */
function range(ctx: Ctx<unknown>): Range {
  const from = ctx.query.get('from');
  const to = ctx.query.get('to');
  const fields: Record<string, string> = {};
  if (!isDate(from)) fields.from = 'Give the first day as YYYY-MM-DD.';
  if (!isDate(to)) fields.to = 'Give the last day as YYYY-MM-DD.';
  if (Object.keys(fields).length) fail(422, 'VALIDATION_FAILED', 'Choose the dates of the report.', fields);
  return { from: from!, to: to! };
}

/** The POS Report: the sales summary, the list reports, the waiters to filter by, and the delivery report. */
export function reportsArea(api: Api): void {
  api.get('/api/v1/reports/pos', { permission: REPORTS }, (ctx): PosSummary => salesSummary(ctx.r, range(ctx)));

  api.get('/api/v1/reports/pos/list/:kind', { permission: REPORTS }, (ctx): ListReport => {
    const kind = ctx.params.kind;
    if (!isListKind(kind)) notFound('There is no such report.');
    const waiterId = ctx.query.get('waiterId') || null;
    if (waiterId && !ctx.r.staff.some((s) => s.id === waiterId)) notFound('This member of staff does not exist.');
    return listReport(ctx.r, kind as Parameters<typeof listReport>[1], range(ctx), waiterId);
  });

  // Everyone who takes orders, for the waiter filter.
  api.get('/api/v1/reports/pos/waiters', { permission: REPORTS }, (ctx): ReportWaiter[] =>
    ctx.r.staff
      .filter((s) => s.active && s.permissions.includes('orders.create'))
      .map((s) => ({ id: s.id, name: s.fullName, ...(s.roleName ? { roleName: s.roleName } : {}) }))
      .sort((a, b) => a.name.localeCompare(b.name)),
  );

  api.get('/api/v1/delivery-fee/reports', { permission: REPORTS }, (ctx): DeliveryReport => deliveryReport(ctx.r, range(ctx)));
}
