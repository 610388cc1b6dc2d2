import { describe, expect, it } from 'vitest';
import type { Order } from '../api/contract/orders';
import { line, order } from '../../test/orderFixtures';
import { askAgainStep, showsCompleted, showsCustomer, showsDishUnits, showsRate, showsSent } from './lostWrites';

// What an order read back after a lost answer must show before the write counts as done.
const head = line({ id: 'naan', menuItemId: 'naan', quantity: 1 });
const before = order({ version: 4, items: [head] });
const after = (version: number, items: Order['items'], fields: Partial<Order> = {}) => order({ version, items, ...fields });

describe('a write shows in the order read back', () => {
  it.each([
    ['sent: nothing waits any more', showsSent, after(5, [{ ...head, status: 'sent' }]), true],
    ['sent: a line still waits', showsSent, after(5, [{ ...head, status: 'sent' }, line()]), false],
    ['sent: what is held is still to be told', showsSent, after(5, [{ ...head, held: true }], { holdToTell: true }), false],
    ['one less: the dish has the units asked for', showsDishUnits(head, 0), after(5, [{ ...head, status: 'cancelled' }]), true],
    ['one less: not yet', showsDishUnits({ ...head, quantity: 2 }, 1), after(5, [{ ...head, quantity: 2 }]), false],
    ['picked up: the order was completed', showsCompleted, after(5, [head], { status: 'completed' }), true],
    ['picked up: another station cancelled it instead', showsCompleted, after(5, [head], { status: 'cancelled' }), false],
    ['rate: the order has it', showsRate('corporate'), after(5, [head], { priceTypeId: 'corporate' }), true],
    ['rate: back to standard', showsRate(null), after(5, [head], { priceTypeId: null }), true],
    ['rate: still the old one', showsRate('corporate'), after(5, [head], { priceTypeId: 'family' }), false],
    ['customer picked: the order holds them', showsCustomer('c9'), after(5, [head], { customerId: 'c9' }), true],
    ['customer picked: another customer since', showsCustomer('c9'), after(5, [head], { customerId: 'c7' }), false],
  ])('%s', (_name, shows, now, expected) => {
    expect(shows(before, now)).toBe(expected);
  });
});

describe('a lost add is asked again only once the order moved', () => {
  it.each([
    ['the order did not move: the add was not made', after(4, [head]), 'not made'],
    // Another station's same dish moves the order exactly as this press would have.
    ['the order moved: only the main PC can say whose change it was', after(5, [{ ...head, quantity: 2 }]), 'ask'],
    ['the order could not be read', null, 'unsure'],
  ] as const)('%s', (_name, now, step) => {
    expect(askAgainStep(before, now)).toBe(step);
  });
});
