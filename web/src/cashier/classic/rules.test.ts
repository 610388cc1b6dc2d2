import { Armchair, Crown, Layers, Snowflake, Sun, Users, Wine } from 'lucide-react';
import { LayoutGrid } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import type { Floor, Table } from '../../api/contract/tables';
import { order } from '../../../test/orderFixtures';
import { countEvent } from '../useCashierData';
import { boxesView, classicTabs, floorIcon, floorTiles } from './rules';

const table = (id: string, fields: Partial<Table> = {}): Table => ({
  id,
  name: id.toUpperCase(),
  seats: 4,
  floorId: 'f',
  isActive: true,
  parentTableId: null,
  openOrder: null,
  reservation: null,
  ...fields,
});
const floor = (id: string, kind: Floor['kind'], tables: Table[], name = id): Floor => ({ id, name, kind, isAc: true, tables });
const busy = { id: 'o', orderNumber: 1, createdAt: '2026-01-01T00:00:00Z', billTotalMinor: null, subtotalMinor: 0, itemCount: 1, serviceStatus: 'open', billStatus: null, hasUnsentItems: false };

describe('Classic tabs and strips', () => {
  it.each([
    ['Rooftop Terrace', Sun],
    ['A/C Hall', Snowflake],
    ['AC Room', Snowflake],
    ['Lounge', Wine],
    ['VIP Cabin', Crown],
    ['Family Hall', Users],
    ['Ground Floor', Armchair],
    ['Backyard', Layers],
    ['Open Bar', Sun],
  ])('the floor %s takes its icon from the first rule that matches', (name, icon) => {
    expect(floorIcon(name)).toBe(icon);
  });

  it('shows Bills and Reservations by right, counts orders by type, and QR only when counted', () => {
    const orders = [order({ orderType: 'dine_in' }), order({ orderType: 'delivery' }), order({ orderType: 'delivery' })];
    const ids = (perms: string[], qr: number | null) => classicTabs(orders, (p) => perms.includes(p), qr).map((t) => `${t.id}:${t.count ?? '-'}`);
    expect(ids(['bills.refund'], null)).toEqual(['dine_in:1', 'takeaway:0', 'delivery:2', 'bills:-']);
    expect(ids(['orders.create'], 3)).toEqual(['dine_in:1', 'takeaway:0', 'delivery:2', 'reservations:-', 'qr:3']);
  });

  it('counts active tables per floor and says how many are busy', () => {
    const floors = [floor('hall', 'dine_in', [table('t1', { openOrder: busy }), table('t2'), table('t3', { isActive: false })]), floor('roof', 'dine_in', [table('r1')])];
    const tiles = floorTiles(floors, LayoutGrid, 'table');
    expect(tiles.map((t) => [t.label, t.count, t.title, t.color])).toEqual([
      ['All', 3, undefined, undefined],
      ['hall', 2, '1 of 2 tables busy', '#6366f1'],
      ['roof', 1, '0 of 1 table busy', '#0ea5e9'],
    ]);
  });

  it('takeaway boxes: loose orders first, the Running toggle, and the messages', () => {
    const boxes = [floor('pick', 'takeaway', [table('p1', { openOrder: busy }), table('p2')])];
    const loose = order({ id: 'loose', orderType: 'takeaway', tableId: null });
    const inBox = order({ id: 'o', orderType: 'takeaway', tableId: 'p1' });
    const all = boxesView(boxes, [loose, inBox], 'takeaway', '', false);
    expect([all.loose.map((o) => o.id), all.boxes.map((b) => b.id), all.gridLabel, all.message]).toEqual([['loose'], ['p1', 'p2'], 'Takeaway boxes', null]);
    expect(boxesView(boxes, [inBox], 'takeaway', '', true).boxes.map((b) => b.id)).toEqual(['p1']);
    expect(boxesView([floor('pick', 'takeaway', [table('p2')])], [], 'takeaway', '', true).message).toBe('No running takeaway orders.');
    expect(boxesView([], [], 'delivery', '', false)).toMatchObject({ hasBoxes: false, gridLabel: 'Delivery orders', message: 'No open delivery orders.' });
  });
});

describe('change notices', () => {
  it('a change of any order reloads the tables; only the open order reloads itself', () => {
    const start = { tables: 0, menu: 0, billRequests: 0, resyncs: 0, orderEvent: { id: null, count: 0 } };
    const after = countEvent(start, { kind: 'order.changed', id: 'ord-9' });
    expect(after.tables).toBe(1);
    expect(after.orderEvent).toEqual({ id: 'ord-9', count: 1 });
    expect(countEvent(after, { kind: 'menu.changed' })).toMatchObject({ tables: 1, menu: 1 });
  });
});
