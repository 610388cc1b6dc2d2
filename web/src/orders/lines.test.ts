import { describe, expect, it } from 'vitest';
import { dishStateText, groupDishes, orderFlags, orderTitle, panelTitle, repeatLine } from './lines';
import { line, order } from '../../test/orderFixtures';

const all = () => true;
const none = () => false;

describe('dishes', () => {
  it('groups live lines by group id in order of first appearance; the head is the first line not on hold', () => {
    const a1 = line({ id: 'a1', groupId: 'a', held: true });
    const b = line({ id: 'b' });
    const a2 = line({ id: 'a2', groupId: 'a', status: 'sent' });
    const c1 = line({ id: 'c1', groupId: 'c', held: true });
    const c2 = line({ id: 'c2', groupId: 'c', held: true });
    const dishes = groupDishes([a1, b, a2, c1, c2]);
    expect(dishes.map((d) => [d.head.id, d.rest.map((l) => l.id)])).toEqual([
      ['a2', ['a1']],
      ['b', []],
      ['c1', ['c2']],
    ]);
  });

  it.each([
    ['one state', [line({ quantity: 2 })], 'Not sent 2'],
    [
      'labels in the order met, quantities added per label',
      [line({ status: 'sent', quantity: 2 }), line({ held: true }), line({ status: 'sent', quantity: 1 })],
      'Sent 3 · On hold 1',
    ],
    ['cancel asked', [line({ status: 'preparing', quantity: 3, pendingCancel: 1 })], 'Preparing 3 · Cancel asked 1'],
  ])('state line: %s', (_, lines, text) => {
    expect(dishStateText({ head: lines[0], rest: lines.slice(1) })).toBe(text);
  });

  it('"+" repeats the head at its own unit price, with its add-ons and note', () => {
    const head = line({
      variantId: 'half',
      modifiers: [{ id: 'm1', name: 'Extra cheese', priceMinor: 3000 }],
      unitPriceMinor: 19900,
      priceByHand: true,
      notes: 'less spicy',
    });
    expect(repeatLine(head)).toEqual({
      menuItemId: 'paneer',
      variantId: 'half',
      modifierIds: ['m1'],
      quantity: 1,
      notes: 'less spicy',
      openPriceMinor: 19900,
    });
    expect(repeatLine(line())).not.toHaveProperty('notes');
  });
});

describe('order titles', () => {
  it.each([
    [{ orderType: 'dine_in', tableName: '4', mergeLabel: 'T1+T2', customerName: 'Meera' }, 'Table 4', 'Table 4'],
    [{ orderType: 'takeaway', tableName: 'B2', mergeLabel: 'Merged B', customerName: 'Meera' }, 'Merged B · Meera', 'Merged B'],
    [{ orderType: 'takeaway', tableName: 'B2', customerName: null }, 'Takeaway B2', 'Takeaway B2'],
    [{ orderType: 'delivery', tableName: null, customerName: 'Meera' }, 'Delivery · Meera', 'Delivery'],
    [
      { orderType: 'delivery', tableName: 'D1', source: 'swiggy', platformOrderNo: '881', customerName: 'Meera' },
      'Delivery D1 · Swiggy #881 · Meera',
      'Delivery D1',
    ],
    [{ orderType: 'takeaway', tableName: null, platformName: 'Foodie', platformId: 'p1' }, 'Takeaway · Foodie', 'Takeaway'],
  ] as const)('%o', (fields, title, panel) => {
    const o = order(fields as never);
    expect(orderTitle(o)).toBe(title);
    expect(panelTitle(o, null, 'dine_in')).toBe(panel);
  });

  it('without an order the panel names the picked table, else the type in view', () => {
    expect(panelTitle(null, '7', 'takeaway')).toBe('Table 7');
    expect(panelTitle(null, null, 'dine_in')).toBe('Order / KOT');
    expect(panelTitle(null, null, 'takeaway')).toBe('PickUp');
    expect(panelTitle(null, null, 'delivery')).toBe('Delivery');
  });
});

describe('what an order allows', () => {
  it('all lines on hold: nothing billable or sendable; send only tells the kitchen while holdToTell', () => {
    const items = [line({ held: true }), line({ held: true })];
    expect(orderFlags(order({ items }), all)).toMatchObject({ billable: false, hasSendable: false, canSend: false });
    expect(orderFlags(order({ items, holdToTell: true }), all)).toMatchObject({ canSend: true });
    expect(orderFlags(order({ items, holdToTell: true, status: 'completed' }), all)).toMatchObject({ canSend: false });
  });

  it('a bill on an open order locks it', () => {
    const bill = { id: 'b1', invoiceNumber: 'INV-1', totalMinor: 100, paidMinor: 0, status: 'unpaid' };
    expect(orderFlags(order({ bill }), all)).toMatchObject({ billed: true, locked: true, canStage: false, closed: false });
  });

  it('staging needs orders.create or orders.modify', () => {
    expect(orderFlags(order(), none).canStage).toBe(false);
    expect(orderFlags(order(), (p) => p === 'orders.modify').canStage).toBe(true);
  });

  it('a platform order without a name is "the platform"; served only when every live line is', () => {
    const o = order({
      platformId: 'p1',
      items: [line({ status: 'served' }), line({ status: 'cancelled' })],
      changeRequests: [{ id: 'c', itemId: 'x', quantity: 1, reason: '', status: 'pending' }],
    });
    expect(orderFlags(o, all)).toMatchObject({ platform: 'the platform', allServed: true, waitingForKitchen: true });
    expect(orderFlags(order(), all)).toMatchObject({ platform: null, allServed: false });
  });
});
