import type { Floor } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { floorsView, openOrderOn, type TableRecord } from '../model/tables.ts';
import type { Api } from '../rules.ts';

const SHARERS = ['orders.create', 'tables.manage'] as const;
const SUFFIX_MAX = 8;

const allFloors = (r: Restaurant): Floor[] => floorsView(r, ['dine_in', 'takeaway', 'delivery']);
const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** A second party at a big table: a table of their own beside it ("1 A"), and taking an empty one away. */
export function sharedTablesArea(api: Api): void {
  api.post('/api/v1/tables/:id/share', { permission: [...SHARERS] }, (ctx): Floor[] => {
    const r = ctx.r;
    const table = r.tables.find((t) => t.id === ctx.params.id && t.isActive) ?? notFound('This table does not exist.');
    const floor = r.floors.find((f) => f.id === table.floorId);
    if (floor?.kind !== 'dine_in') fail(409, 'NOT_A_TABLE', `${table.name} is not a dine-in table.`);
    const base = (table.parentTableId && r.tables.find((t) => t.id === table.parentTableId)) || table;
    const suffix = ctx.body.text('suffix', { max: SUFFIX_MAX }).trim();
    if (suffix === '') ctx.body.invalid('suffix', 'Enter A, B, C or any name for the shared table.');
    const name = `${base.name} ${suffix.replace(/\s+/gu, ' ')}`;
    if (suffix !== '' && r.tables.some((t) => t.isActive && t.floorId === base.floorId && sameName(t.name, name))) {
      ctx.body.invalid('suffix', `${name} is already a table. Choose another name.`);
    }
    ctx.body.done();
    const child: TableRecord = { id: r.nextId('t-share'), name, seats: base.seats, floorId: base.floorId, isActive: true, parentTableId: base.id };
    // It stands right after its parent and the parent's earlier shares.
    let at = r.tables.indexOf(base);
    while (r.tables[at + 1]?.parentTableId === base.id) at += 1;
    r.tables.splice(at + 1, 0, child);
    ctx.changed('tables.changed', child.id);
    return allFloors(r);
  });

  api.delete('/api/v1/tables/:id/share', { permission: [...SHARERS] }, (ctx): Floor[] => {
    const r = ctx.r;
    const table = r.tables.find((t) => t.id === ctx.params.id && t.isActive) ?? notFound('This table does not exist.');
    if (!table.parentTableId) fail(409, 'NOT_SHARED', `${table.name} is not a shared table.`);
    const busy = openOrderOn(r, table.id);
    if (busy) fail(409, 'TABLE_BUSY', `${table.name} has order #${busy.orderNumber}: its customers are still seated.`);
    table.isActive = false;
    ctx.changed('tables.changed', table.id);
    return allFloors(r);
  });
}
