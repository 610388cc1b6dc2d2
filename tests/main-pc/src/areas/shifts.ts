import type { ShiftCurrent, ShiftReport } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { findShift, openShift, openShiftOf, shiftReport, shiftView } from '../model/shifts.ts';
import type { Api, Ctx } from '../rules.ts';

/** The payments of a user without an open shift are refused with this. */
export function requireOpenShift(ctx: Ctx<unknown>) {
  return openShiftOf(ctx.r, ctx.user.id) ?? fail(409, 'NO_OPEN_SHIFT', 'Open your shift first.');
}

/** Cash shifts: one open shift per user; payments, refunds and tips count against it. */
export function shiftsArea(api: Api): void {
  api.get('/api/v1/shifts/current', { permission: 'bills.settle' }, (ctx): ShiftCurrent => {
    const shift = openShiftOf(ctx.r, ctx.user.id);
    return { shift: shift ? shiftView(ctx.r, shift) : null };
  });

  api.post('/api/v1/shifts', { permission: 'bills.settle' }, (ctx): ShiftCurrent => {
    const opening = ctx.body.int('openingCashMinor', { min: 0 });
    ctx.body.done();
    if (openShiftOf(ctx.r, ctx.user.id)) fail(409, 'SHIFT_OPEN', 'Your shift is already open.');
    return { shift: shiftView(ctx.r, openShift(ctx.r, ctx.user.id, opening)) };
  });

  const ownShift = (ctx: Ctx<{ id: string }>) => {
    const shift = findShift(ctx.r, ctx.params.id);
    if (shift.staffId !== ctx.user.id && !ctx.can('reports.financial')) fail(403, 'FORBIDDEN', 'This is another cashier’s shift.');
    return shift;
  };

  api.get('/api/v1/shifts/:id', { permission: 'bills.settle' }, (ctx): ShiftReport => shiftReport(ctx.r, ownShift(ctx)));

  api.post('/api/v1/shifts/:id/cash', { permission: 'cash.drawer' }, (ctx) => {
    const shift = ownShift(ctx);
    const kind = ctx.body.oneOf('kind', ['in', 'out'] as const);
    const amountMinor = ctx.body.int('amountMinor', { min: 1 });
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    ctx.body.done();
    if (shift.closedAt !== null) fail(409, 'SHIFT_CLOSED', 'This shift is closed.');
    shift.cashMoves.push({ kind, amountMinor, reason, at: ctx.now });
  });

  /** Every shift with its counted cash, cash moves, and the payments, refunds and tips taken against it (which bill, which press). */
  api.get('/dev/shifts', { access: 'open' }, (ctx) =>
    ctx.r.shifts.map((shift) => ({
      id: shift.id,
      staffId: shift.staffId,
      openedAt: ctx.r.clock.iso(shift.openedAt),
      openingCashMinor: shift.openingCashMinor,
      closedAt: shift.closedAt === null ? null : ctx.r.clock.iso(shift.closedAt),
      countedCashMinor: shift.countedCashMinor,
      cashMoves: shift.cashMoves.map((m) => ({ kind: m.kind, amountMinor: m.amountMinor, reason: m.reason, at: ctx.r.clock.iso(m.at) })),
      payments: [...ctx.r.bills.values()].flatMap((bill) =>
        bill.payments
          .filter((p) => p.shiftId === shift.id)
          .map((p) => ({ billId: bill.id, paymentId: p.id, kind: p.kind, methodName: p.methodName, amountMinor: p.amountMinor, requestId: p.requestId ?? null })),
      ),
    })),
  );

  api.post('/api/v1/shifts/:id/close', { permission: 'bills.settle' }, (ctx): ShiftReport => {
    const shift = ownShift(ctx);
    const counted = ctx.body.int('countedCashMinor', { min: 0 });
    const notes = ctx.body.text('notes', { max: 500 });
    ctx.body.done();
    if (shift.closedAt !== null) fail(409, 'SHIFT_CLOSED', 'This shift is closed.');
    shift.closedAt = ctx.now;
    shift.countedCashMinor = counted;
    shift.notes = notes.trim();
    return shiftReport(ctx.r, shift);
  });
}
