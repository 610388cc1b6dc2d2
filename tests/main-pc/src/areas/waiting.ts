import type { WaitingEntry, WaitingStatus } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { openOrderOn } from '../model/tables.ts';
import { nextToken, OPEN_WAITING, waitingList, waitingView, type WaitingRecord } from '../model/waiting.ts';
import type { Api } from '../rules.ts';

const STATUSES: readonly WaitingStatus[] = ['waiting', 'called', 'seated', 'cancelled', 'left'];

/** The waiting list: guests get a token, are called, seated on a free table, or leave. */
export function waitingArea(api: Api): void {
  api.get('/api/v1/waiting', {}, (ctx): WaitingEntry[] => waitingList(ctx.r));

  api.post('/api/v1/waiting', { permission: 'reservations.manage' }, (ctx): WaitingEntry => {
    const b = ctx.body;
    const guestName = b.text('guestName', { max: 80 }).trim();
    const phone = b.text('phone', { max: 20 }).trim();
    const partySize = b.int('partySize', { min: 1, max: 100 });
    const notes = b.text('notes', { max: 300 }).trim();
    b.done();
    const entry: WaitingRecord = {
      id: ctx.r.nextId('wait'),
      tokenNo: nextToken(ctx.r),
      guestName,
      partySize,
      phone,
      notes,
      status: 'waiting',
      createdAt: ctx.now,
      statusAt: ctx.now,
      tableId: null,
    };
    ctx.r.waiting.push(entry);
    ctx.changed('tables.changed');
    return waitingView(ctx.r, entry);
  });

  /** Every token ever given, whatever its status or age (the list itself leaves out old finished ones). */
  api.get('/dev/waiting', { access: 'open' }, (ctx): WaitingEntry[] => ctx.r.waiting.map((w) => waitingView(ctx.r, w)));

  api.post('/api/v1/waiting/:id/status', { permission: 'reservations.manage' }, (ctx): WaitingEntry => {
    const entry = ctx.r.waiting.find((w) => w.id === ctx.params.id) ?? notFound('This token is not on the waiting list.');
    const status = ctx.body.oneOf('status', STATUSES);
    const tableId = status === 'seated' ? ctx.body.text('tableId', { required: true }) : null;
    ctx.body.done();
    if (!OPEN_WAITING.includes(entry.status)) fail(409, 'WAITING_CLOSED', `Token ${entry.tokenNo} is no longer waiting.`);
    if (tableId) {
      const table = ctx.r.tables.find((t) => t.id === tableId && t.isActive && !t.parentTableId);
      const floor = table && ctx.r.floors.find((f) => f.id === table.floorId);
      if (!table || floor?.kind !== 'dine_in') fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { tableId: 'Choose a table.' });
      const busy = openOrderOn(ctx.r, tableId);
      if (busy) fail(409, 'TABLE_BUSY', `${table!.name} already has order #${busy.orderNumber}.`);
    }
    entry.status = status;
    entry.statusAt = ctx.now;
    entry.tableId = tableId;
    ctx.changed('tables.changed', tableId ?? undefined);
    return waitingView(ctx.r, entry);
  });
}
