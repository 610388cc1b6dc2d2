import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/client';
import type { CreateOrderBody, Order } from '../api/contract/orders';
import { setSignedIn } from '../owed/signedIn';
import { order } from '../../test/orderFixtures';
import type { OwedEntry } from '../owed/entries';
import { createSettled, CREATION_UNKNOWN, CreationUnknown, forgetPending, NOT_KEPT_TEXT, peopleChanges, sameCreation, settleOpened, unsettledText, type CreationCalls, type CreationRecord } from './pendingCreation';

const lost = new ApiError(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC (the connection closed before the main PC answered).');
const refused = new ApiError(409, 'TABLE_BUSY', 'P1 already has order #1010.');

const takeaway = (fields: Partial<CreateOrderBody> = {}): CreateOrderBody => ({ requestId: '', orderType: 'takeaway', source: 'direct', customerName: 'Meera Iyer', customerPhone: '9876500011', ...fields });
const made = (fields: Partial<Order> = {}) => order({ id: 'o13', orderNumber: 1013, orderType: 'takeaway', tableId: null, tableName: null, customerName: 'Meera Iyer', customerPhone: '9876500011', ...fields });

/** The station's record on this PC, outliving the page; `broken` refuses every write. */
function diskRecord() {
  const disk = { entries: [] as OwedEntry[], broken: false };
  const record: CreationRecord = {
    read: async () => undefined,
    entries: () => disk.entries,
    put: async (entry) => {
      if (disk.broken) throw new ApiError(507, 'KESTA_ERROR', "The station's record is full: it holds 200 entries.");
      disk.entries = [...disk.entries.filter((e) => e.id !== entry.id), entry];
    },
    drop: async (id) => {
      disk.entries = disk.entries.filter((e) => e.id !== id);
    },
  };
  return { disk, record };
}
let station = diskRecord();

/**
 * A main PC that answers each send from `replies` in turn, and remembers the bodies; an order read
 * is `now` of the order as it was made (another till's changes since), or the failure it gives.
 */
function calls(replies: (Order | ApiError)[], apply: CreationCalls['apply'] = async (o) => o, now: (made: Order) => Order | ApiError = (o) => o) {
  let n = 0;
  const sent: CreateOrderBody[] = [];
  const made = new Map<string, Order>();
  const c: CreationCalls = {
    send: vi.fn(async (body: CreateOrderBody) => {
      sent.push(body);
      const next = replies.shift();
      if (!next) throw new Error('no more answers');
      if (next instanceof ApiError) throw next;
      made.set(next.id, next);
      return next;
    }),
    load: async (id: string) => {
      const read = now(made.get(id)!);
      if (read instanceof ApiError) throw read;
      return read;
    },
    apply: vi.fn(apply),
    fresh: () => `id-${++n}`,
    pauseMs: 0,
    record: station.record,
  };
  return { c, sent, ids: () => sent.map((b) => b.requestId) };
}

beforeEach(() => {
  forgetPending();
  station = diskRecord();
  setSignedIn({ id: 'u1', name: 'Priya Nair' });
});

describe('which press asks for the same order', () => {
  const rahul = { customerName: 'Rahul Verma', customerPhone: '9876500022' };
  const walkIn = { customerName: undefined, customerPhone: undefined };
  it.each<[string, Partial<CreateOrderBody>, Partial<CreateOrderBody>, boolean, boolean?]>([
    ['the same takeaway, pressed again', {}, {}, true],
    ['the same phone, the name corrected', {}, { customerName: 'Meera I.' }, true],
    ['the same phone written with a space', {}, { customerPhone: '98765 00011' }, true],
    ['another customer for a takeaway with no box', {}, rahul, false],
    ['another customer, pressed again in the same dialog', {}, rahul, false, true],
    ['a quick bill for a walk-in after a takeaway for Meera', {}, walkIn, false],
    ['a takeaway for Meera after a quick bill for a walk-in', walkIn, {}, false],
    ['a quick bill after a quick bill', walkIn, walkIn, true],
    ['no phone: the name tells', { customerPhone: undefined }, { customerPhone: undefined, customerName: ' meera  iyer ' }, true],
    ['no phone: another name', { customerPhone: undefined }, { customerPhone: undefined, customerName: 'Rahul Verma' }, false],
    ['a phone typed on one press only', { customerPhone: undefined }, {}, false],
    ['Meera from the book after Meera typed', {}, { customerId: 'c-meera' }, true],
    ['two customers of the book', { customerId: 'c-meera' }, { customerId: 'c-other' }, false],
    ['another address for a delivery, in a new dialog', { orderType: 'delivery', deliveryAddress: '12 Lake Road' }, { orderType: 'delivery', deliveryAddress: '14 Lake Road' }, false],
    ['another address, pressed again in the same dialog', { orderType: 'delivery', deliveryAddress: '12 Lake Road' }, { orderType: 'delivery', deliveryAddress: '14 Lake Road' }, true, true],
    ['another delivery person, in a new dialog', { orderType: 'delivery', deliveryPersonId: 'rider-1' }, { orderType: 'delivery', deliveryPersonId: 'rider-2' }, false],
    ['another platform order number, even in the same dialog', { orderType: 'delivery', platformId: 'dp-swiggy', platformOrderNo: '4521786' }, { orderType: 'delivery', platformId: 'dp-swiggy', platformOrderNo: '4521787' }, false, true],
    ['the same table tapped again, other guests', { orderType: 'dine_in', tableId: 't3', guests: 2, ...walkIn }, { orderType: 'dine_in', tableId: 't3', guests: 4, ...walkIn }, true],
    ['takeaway, then delivery', {}, { orderType: 'delivery' }, false],
    ['for another box', { tableId: 'box-1' }, { tableId: 'box-2' }, false],
    ['the same box, another customer', { tableId: 'box-1' }, { tableId: 'box-1', ...rahul }, false],
    ['another platform', { platformId: 'dp-swiggy' }, { platformId: 'dp-zomato' }, false],
    ['the first dish on a table: what else was tapped is not put on it', { orderType: 'dine_in', tableId: 't4', items: [{ menuItemId: 'a', quantity: 1 }] }, { orderType: 'dine_in', tableId: 't4', items: [{ menuItemId: 'b', quantity: 1 }] }, false],
  ])('%s', (_name, first, second, same, sameDialog = false) => {
    expect(sameCreation(takeaway(first), takeaway(second), sameDialog)).toBe(same);
  });
});

describe('what a later press typed that the order does not hold', () => {
  it.each<[string, Partial<Order>, Partial<CreateOrderBody>, object | null]>([
    ['nothing', {}, {}, null],
    ['spaces only', {}, { customerName: ' Meera Iyer ' }, null],
    ['another name', {}, { customerName: 'Meera I.' }, { customerName: 'Meera I.' }],
    ['a phone where there was none', { customerPhone: null }, {}, { customerPhone: '9876500011' }],
    ['an address on a takeaway is no field of it', {}, { deliveryAddress: '12 Lake Road' }, null],
    ['another address on a delivery', { orderType: 'delivery', deliveryAddress: '12 Lake Road' }, { orderType: 'delivery', deliveryAddress: '14 Lake Road' }, { deliveryAddress: '14 Lake Road' }],
    ['other guests', { orderType: 'dine_in', guests: 2 }, { orderType: 'dine_in', guests: 4, customerName: undefined, customerPhone: undefined }, { guests: 4 }],
  ])('%s', (_name, holds, typed, patch) => {
    const o = made({ version: 3, ...holds });
    expect(peopleChanges(o, takeaway(typed))).toEqual(patch && { expectedVersion: 3, ...patch });
  });
});

describe('a creation whose answer was lost', () => {
  it('goes again by itself with its own id, saying it is being checked; the order it made is the answer', async () => {
    const { c, ids } = calls([lost, made()]);
    const checking = vi.fn();
    await expect(createSettled(takeaway(), { checking }, c)).resolves.toMatchObject({ id: 'o13' });
    expect(ids()).toEqual(['id-1', 'id-1']);
    expect(checking).toHaveBeenCalledTimes(1);
    expect(unsettledText(station.record)).toBeNull();
  });

  it('no answer to the repeat either: unknown and kept; the next press for the same order settles it and puts what was typed since on it', async () => {
    const { c, sent } = calls([lost, lost, made()], async (o, body) => ({ ...o, customerName: body.customerName ?? null }));
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    expect(unsettledText(station.record)).toBe(CREATION_UNKNOWN);
    await expect(createSettled(takeaway({ customerName: 'Meera I.' }), {}, c)).resolves.toMatchObject({ id: 'o13', customerName: 'Meera I.' });
    // Sent as first pressed: one order, and the change goes onto it.
    expect(sent.map((b) => [b.requestId, b.customerName])).toEqual([
      ['id-1', 'Meera Iyer'],
      ['id-1', 'Meera Iyer'],
      ['id-1', 'Meera Iyer'],
    ]);
    expect(unsettledText(station.record)).toBeNull();
  });

  it('a press for another order settles the earlier one first and says it; then it is sent with its own id', async () => {
    const delivery = made({ id: 'o14', orderNumber: 1014, orderType: 'delivery' });
    const { c, ids } = calls([lost, lost, made(), delivery]);
    const note = vi.fn();
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway({ orderType: 'delivery', deliveryAddress: '12 Lake Road' }), { note }, c)).resolves.toMatchObject({ id: 'o14' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1', 'id-2']);
    expect(note).toHaveBeenCalledWith("Meera Iyer's order #1013 was made: it was pressed earlier without an answer, and it stands as it was pressed. This press makes an order of its own.");
  });

  it.each<[string, Partial<CreateOrderBody>]>([
    ['a takeaway for Rahul', { customerName: 'Rahul Verma', customerPhone: '9876500022' }],
    ['a quick bill for a walk-in', { customerName: undefined, customerPhone: undefined }],
  ])('Meera’s takeaway with no box unsettled, then %s: Meera’s order is said as made and nothing typed now is put on it; the press makes its own', async (_name, next) => {
    const own = made({ id: 'o14', orderNumber: 1014, customerName: next.customerName ?? null, customerPhone: next.customerPhone ?? null });
    const { c, sent } = calls([lost, lost, made(), own]);
    const note = vi.fn();
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway(next), { note }, c)).resolves.toMatchObject({ id: 'o14' });
    expect(sent.map((b) => [b.requestId, b.customerName ?? null])).toEqual([
      ['id-1', 'Meera Iyer'],
      ['id-1', 'Meera Iyer'],
      ['id-1', 'Meera Iyer'],
      ['id-2', next.customerName ?? null],
    ]);
    expect(c.apply).not.toHaveBeenCalled();
    expect(note).toHaveBeenCalledWith("Meera Iyer's order #1013 was made: it was pressed earlier without an answer, and it stands as it was pressed. This press makes an order of its own.");
  });

  it('pressed again in the same dialog with another address: that press, corrected; in a new dialog: an order of its own', async () => {
    const delivery = (address: string): CreateOrderBody => takeaway({ orderType: 'delivery', deliveryAddress: address });
    const first = made({ orderType: 'delivery', deliveryAddress: '12 Lake Road' });
    const { c, ids } = calls([lost, lost, first, lost, lost, made({ id: 'o20', orderNumber: 1020, orderType: 'delivery' }), made({ id: 'o21', orderNumber: 1021, orderType: 'delivery' })], async (o, body) => ({ ...o, deliveryAddress: body.deliveryAddress ?? null }));
    await expect(createSettled(delivery('12 Lake Road'), { dialog: 'd1' }, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(delivery('14 Lake Road'), { dialog: 'd1' }, c)).resolves.toMatchObject({ id: 'o13', deliveryAddress: '14 Lake Road' });
    await expect(createSettled(delivery('12 Lake Road'), { dialog: 'd2' }, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(delivery('14 Lake Road'), { dialog: 'd3' }, c)).resolves.toMatchObject({ id: 'o21' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1', 'id-2', 'id-2', 'id-2', 'id-3']);
  });

  it('still no answer when settling: nothing new is sent', async () => {
    const { c, ids } = calls([lost, lost, lost]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway({ orderType: 'delivery' }), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1']);
  });

  it('refused when settled: it made nothing, and the press is sent as it is; a refusal of a first send keeps nothing', async () => {
    const { c, ids } = calls([lost, lost, refused, refused, made()]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBe(refused);
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o13' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1', 'id-2', 'id-3']);
  });

  // The repeat is answered with the order as it was made; what another till did to it since is read.
  it.each<[string, Partial<CreateOrderBody>, Partial<Order>, string]>([
    ['moved from table T1 to T3', { orderType: 'dine_in', tableId: 't1' }, { orderType: 'dine_in', tableId: 't3', tableName: 'T3' }, 'it is a Dine-in order on table T3 now'],
    ['moved from box P2 to P3', { tableId: 'p2' }, { tableId: 'p3', tableName: 'P3' }, 'it is a Takeaway order in box P3 now'],
    ['switched to delivery', {}, { orderType: 'delivery' }, 'it is a Delivery order now'],
    ['cancelled', {}, { status: 'cancelled' }, 'it is cancelled now'],
    ['paid and closed', {}, { status: 'completed' }, 'it is closed now'],
  ])('the earlier order was %s at another till: the press for the same place makes its own order, and where the earlier one is is said', async (_name, pressed, since, where) => {
    const first = made({ orderType: pressed.orderType ?? 'takeaway', tableId: pressed.tableId ?? null });
    const { c, sent } = calls([lost, lost, first, made({ id: 'o15', orderNumber: 1015 })], async (o) => o, (o) => ({ ...o, ...since }));
    const note = vi.fn();
    await expect(createSettled(takeaway(pressed), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway({ ...pressed, customerName: 'Rahul Verma' }), { note }, c)).resolves.toMatchObject({ id: 'o15' });
    expect(sent.map((b) => [b.requestId, b.tableId ?? null, b.customerName])).toEqual([
      ['id-1', pressed.tableId ?? null, 'Meera Iyer'],
      ['id-1', pressed.tableId ?? null, 'Meera Iyer'],
      ['id-1', pressed.tableId ?? null, 'Meera Iyer'],
      ['id-2', pressed.tableId ?? null, 'Rahul Verma'],
    ]);
    expect(c.apply).not.toHaveBeenCalled();
    expect(note).toHaveBeenCalledWith(`Order #1013, pressed earlier without an answer, was made, but it no longer stands where it was pressed for: ${where}. This press makes an order of its own.`);
  });

  it('the earlier order made but not readable now: nothing new is made, and it stays to settle', async () => {
    let readable = false;
    const { c, ids } = calls([lost, lost, made(), made()], async (o) => o, (o) => (readable ? o : lost));
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(createSettled(takeaway(), {}, c)).rejects.toThrow(/^Order #1013, pressed earlier without an answer, was made; where it stands now could not be read, so nothing new was made: Cannot reach the main PC/);
    readable = true;
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o13' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1', 'id-1']);
  });

  it('is settled only in the session of the person who pressed it', async () => {
    const { c, ids } = calls([lost, lost, made({ id: 'o16' }), made()]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    setSignedIn({ id: 'u2', name: 'Vikram Rao' });
    expect(unsettledText(station.record)).toBeNull();
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o16' });
    setSignedIn({ id: 'u1', name: 'Priya Nair' });
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o13' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-2', 'id-1']);
  });
});

describe('a creation kept in the station’s record', () => {
  const keptIds = () => station.disk.entries.map((e) => e.id);

  it('is on disk before it goes out and leaves it once answered, made or refused', async () => {
    const seen: string[][] = [];
    const { c } = calls([made(), refused]);
    const send = c.send;
    c.send = async (body) => {
      seen.push(keptIds());
      return send(body);
    };
    await createSettled(takeaway(), {}, c);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBe(refused);
    expect(seen).toEqual([['order:id-1'], ['order:id-2']]);
    expect(keptIds()).toEqual([]);
  });

  it.each([
    ['opened again for the same order: it is that order, holding what was typed since', takeaway({ customerName: 'Meera I.' }), ['id-1', 'id-1', 'id-1'], 'o13'],
    ['a press for another order: the kept one is settled first, then this one is made', takeaway({ orderType: 'delivery' }), ['id-1', 'id-1', 'id-1', 'id-2'], 'o14'],
  ])('no answer twice, then the page is reloaded; %s', async (_name, next, sentIds, opened) => {
    const { c, ids } = calls([lost, lost, made(), made({ id: 'o14', orderNumber: 1014, orderType: 'delivery' })], async (o, body) => ({ ...o, customerName: body.customerName ?? null }));
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    forgetPending();
    expect(unsettledText(station.record)).toBe(CREATION_UNKNOWN);
    await expect(createSettled(next, {}, c)).resolves.toMatchObject({ id: opened });
    expect(ids()).toEqual(sentIds);
    expect([keptIds(), unsettledText(station.record)]).toEqual([[], null]);
  });

  it('is another person’s to settle: kept for them, and not sent in this session', async () => {
    const { c, ids } = calls([lost, lost, made({ id: 'o16' })]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    forgetPending();
    setSignedIn({ id: 'u2', name: 'Vikram Rao' });
    expect(unsettledText(station.record)).toBeNull();
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o16' });
    expect([ids(), keptIds()]).toEqual([['id-1', 'id-1', 'id-2'], ['order:id-1']]);
  });

  it('a record that cannot keep it: the press still goes, and a lost answer says a reload forgets it', async () => {
    station.disk.broken = true;
    const { c, ids } = calls([lost, lost, made()]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toThrow(`${CREATION_UNKNOWN} ${NOT_KEPT_TEXT}`);
    expect(unsettledText(station.record)).toBe(`${CREATION_UNKNOWN} ${NOT_KEPT_TEXT}`);
    // This page still settles it.
    await expect(createSettled(takeaway(), {}, c)).resolves.toMatchObject({ id: 'o13' });
    expect(ids()).toEqual(['id-1', 'id-1', 'id-1']);
  });
});

describe('an order opened from a list while a creation is unsettled', () => {
  it.each<[string, Partial<Order>, Order | ApiError, string[], string | null, boolean]>([
    ['Meera’s order, the one the press made: settled, nothing said', {}, made(), ['id-1', 'id-1', 'id-1'], null, true],
    ['Meera’s order, but the press made another: that one is said as made', {}, made({ id: 'o17', orderNumber: 1017 }), ['id-1', 'id-1', 'id-1'], "Meera Iyer's order #1017 was made: it was pressed earlier without an answer.", true],
    ['Rahul’s order: not what was pressed, nothing sent', { id: 'o18', customerName: 'Rahul Verma', customerPhone: '9876500022' }, made(), ['id-1', 'id-1'], null, false],
    ['Meera’s order, still no answer: it stays to settle', {}, lost, ['id-1', 'id-1', 'id-1'], null, false],
  ])('%s', async (_name, opened, answer, sentIds, said, settledNow) => {
    const { c, ids } = calls([lost, lost, answer]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    await expect(settleOpened(made(opened), c)).resolves.toBe(said);
    expect(ids()).toEqual(sentIds);
    expect(unsettledText(station.record)).toBe(settledNow ? null : CREATION_UNKNOWN);
  });

  it('kept from before a reload: opening Meera’s order settles it', async () => {
    const { c, ids } = calls([lost, lost, made()]);
    await expect(createSettled(takeaway(), {}, c)).rejects.toBeInstanceOf(CreationUnknown);
    forgetPending();
    await expect(settleOpened(made(), c)).resolves.toBeNull();
    expect([ids(), station.disk.entries.length, unsettledText(station.record)]).toEqual([['id-1', 'id-1', 'id-1'], 0, null]);
  });
});
