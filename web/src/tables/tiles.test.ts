import { describe, expect, it } from 'vitest';
import { line, order } from '../../test/orderFixtures';
import { booking, openOrder, table } from '../../test/tableFixtures';
import { formatMoney } from '../ui/money';
import { boxFacts, orderTileFacts, orderWho, tableFacts } from './tiles';
import { bookingTime } from './times';

const now = new Date('2026-12-14T12:30:00Z');

describe('what the cards say', () => {
  it.each([
    ['a platform', { platformName: 'Zomato', customerName: 'Kavya', notes: 'App #12' }, 'Zomato'],
    ['an app order with its customer', { notes: 'App #4521 leave at the gate', customerName: 'Kavya' }, 'App #4521 · Kavya'],
    ['an app order alone', { notes: 'App #4521' }, 'App #4521'],
    ['a note that only looks like one', { notes: 'App #x', customerName: 'Kavya' }, 'Kavya'],
    ['a walk-in', {}, 'Walk-in'],
  ])('who: %s', (_, fields, who) => {
    expect(orderWho(order(fields))).toBe(who);
  });

  it('a table with an order shows its bill total once billed, the number and age, items and kitchen step', () => {
    const t = table('t2', { name: 'T2', openOrder: openOrder({ id: 'o2', orderNumber: 1004, createdAt: '2026-12-14T12:05:00Z', subtotalMinor: 50000, billTotalMinor: 55125, billStatus: 'unpaid', itemCount: 6 }) });
    const full = order({ id: 'o2', items: [line({ status: 'served' }), line({ status: 'preparing' })] });
    expect(tableFacts(t, [full], now)).toEqual({ name: 'T2', state: 'billed', amount: formatMoney(55125), meta: '#1004 · 25 min', count: 6, step: 2 });
    // Without the full order in the list there is no step bar.
    expect(tableFacts(t, [], now).step).toBeUndefined();
  });

  it('a booked table shows the booking; a free one its seats', () => {
    const booked = tableFacts(table('t3', { reservation: booking({ reservedFor: '2026-12-14T14:30:00Z', customerName: 'Meera', guests: 4 }) }), [], now);
    expect(booked).toEqual({ name: 'T3', state: 'reserved', meta: `${bookingTime('2026-12-14T14:30:00Z')} · Meera · 4 guests` });
    expect(tableFacts(table('t1', { seats: 6 }), [], now)).toEqual({ name: 'T1', state: 'free', meta: '6 seats' });
  });

  it('an order tile names its type and number', () => {
    const takeaway = order({ orderType: 'takeaway', orderNumber: 1020, createdAt: '2026-12-14T11:20:00Z', subtotalMinor: 42000, itemCount: 2, customerName: 'Rahul', items: [line({ status: 'ready' })] });
    expect(orderTileFacts(takeaway, now)).toEqual({ name: 'Takeaway #1020', state: 'busy', step: 3, amount: formatMoney(42000), meta: 'Rahul · 1h 10m', count: 2 });
    expect(orderTileFacts(order({ orderType: 'delivery', orderNumber: 7 }), now).name).toBe('Delivery #7');
  });

  it('a box shows its order from the list, else its own state, else "Free"', () => {
    const box = table('p1', { name: 'P1', openOrder: openOrder({ id: 'op', orderNumber: 1010, createdAt: '2026-12-14T12:18:00Z', subtotalMinor: 30000, itemCount: 3 }) });
    const full = order({ id: 'op', orderNumber: 1010, orderType: 'takeaway', createdAt: '2026-12-14T12:18:00Z', subtotalMinor: 30000, itemCount: 3, customerName: 'Rahul', hasUnsentItems: true });
    expect(boxFacts(box, [full], now)).toEqual({ name: 'P1', state: 'pending', step: 0, amount: formatMoney(30000), meta: '#1010 · Rahul · 12 min', count: 3 });
    expect(boxFacts(box, [], now)).toEqual({ name: 'P1', state: 'busy', amount: formatMoney(30000), meta: '#1010 · 12 min', count: 3 });
    expect(boxFacts(table('p2', { name: 'P2' }), [], now)).toEqual({ name: 'P2', state: 'free', amount: undefined, meta: 'Free', count: undefined });
  });
});
