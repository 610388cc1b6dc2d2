import { describe, expect, it } from 'vitest';
import { line, order } from '../../test/orderFixtures';
import { booking, openOrder } from '../../test/tableFixtures';
import { kitchenStep, metaPieces, nameParts, orderState, pillText, stepsAriaLabel, stepsTitle, tableState, type CardState } from './cardState';

describe('card state', () => {
  it.each<[string, Parameters<typeof openOrder>[0] | null, boolean, CardState, string]>([
    ['a free table', null, false, 'free', 'Available'],
    ['a booked table', null, true, 'reserved', 'Reserved'],
    ['an order being eaten', {}, false, 'busy', 'Occupied'],
    ['an order with a booking still on the table', {}, true, 'busy', 'Occupied'],
    ['unsent items', { hasUnsentItems: true }, false, 'pending', 'Items not sent'],
    ['food ready', { serviceStatus: 'food_ready' }, false, 'ready', 'Food ready'],
    ['food ready with unsent items', { serviceStatus: 'food_ready', hasUnsentItems: true }, false, 'pending', 'Items not sent'],
    ['billed', { billStatus: 'unpaid', billTotalMinor: 52000 }, false, 'billed', 'Payment pending'],
    ['billed with unsent items', { billStatus: 'unpaid', hasUnsentItems: true }, false, 'billed', 'Payment pending'],
    ['a bill request and a bill', { serviceStatus: 'bill_requested', billStatus: 'unpaid' }, false, 'requested', 'Bill requested'],
  ])('%s', (_, open, booked, state, label) => {
    const table = { openOrder: open ? openOrder(open) : null, reservation: booked ? booking() : null };
    expect(tableState(table)).toBe(state);
    expect(pillText(state, undefined)).toBe(label);
  });

  it('reads an order the same way, with its bill in place of the bill status', () => {
    expect(orderState(order({ bill: { id: 'b', invoiceNumber: 'INV-1', totalMinor: 1, paidMinor: 0, status: 'unpaid' }, hasUnsentItems: true }))).toBe('billed');
    expect(orderState(order({ serviceStatus: 'bill_requested', bill: null }))).toBe('requested');
    expect(orderState(order({ serviceStatus: 'food_ready' }))).toBe('ready');
    expect(orderState(order({ serviceStatus: 'completed' }))).toBe('busy');
    expect(pillText('closed', 0)).toBe('Closed');
  });
});

describe('kitchen step', () => {
  it.each<[string, string[], number, string, string]>([
    ['nothing sent', ['new', 'cancelled'], 0, 'Kitchen: nothing sent yet', 'Nothing is in the kitchen yet'],
    ['sent', ['sent', 'new'], 1, 'Kitchen: Sent to kitchen (step 1 of 4)', 'Kitchen: Sent to kitchen'],
    ['the least advanced decides', ['served', 'preparing'], 2, 'Kitchen: Preparing (step 2 of 4)', 'Kitchen: Sent to kitchen → Preparing'],
    ['ready', ['ready', 'served', 'cancelled'], 3, 'Kitchen: Food ready (step 3 of 4)', 'Kitchen: Sent to kitchen → Preparing → Food ready'],
    ['all served', ['served'], 4, 'Kitchen: Served (step 4 of 4)', 'Kitchen: Sent to kitchen → Preparing → Food ready → Served'],
  ])('%s', (_, statuses, step, aria, title) => {
    expect(kitchenStep(statuses.map((status) => line({ status: status as never })))).toBe(step);
    expect(stepsAriaLabel(step)).toBe(aria);
    expect(stepsTitle(step)).toBe(title);
  });

  it('names the step on a busy card only; a given label wins', () => {
    // A busy table whose kitchen has all its food ready reads "Food ready" but stays orange.
    expect(pillText('busy', 3)).toBe('Food ready');
    expect(pillText('busy', 0)).toBe('Occupied');
    expect(pillText('pending', 2)).toBe('Items not sent');
    expect(pillText('pending', 0, 'To accept')).toBe('To accept');
  });
});

describe('card names', () => {
  it.each([
    ['Delivery #1189', 'Delivery', '#1189'],
    ['Takeaway  #7', 'Takeaway', '#7'],
    ['Swiggy order #101', 'Swiggy order', '#101'],
    ['T12', 'T12', null],
    ['#1189', '#1189', null],
    ['Box #A1', 'Box #A1', null],
  ])('%s', (name, words, number) => {
    expect(nameParts(name)).toEqual({ words, number });
  });
});

describe('card line pieces', () => {
  const keep = (text: string) => ({ text, whole: true });
  const give = (text: string) => ({ text, whole: false });
  it.each([
    ['a table order', '#1014 · 1h 31m', [keep('#1014')], '1h 31m'],
    ['a box with its customer', '#1005 · Diya Nair · 5 min', [keep('#1005'), give(' · Diya Nair')], '5 min'],
    ['a booking', '9:30 am · Joseph Mathew · 8 guests', [keep('9:30 am'), give(' · Joseph Mathew')], '8 guests'],
    ['a booking in capitals, narrow space', '12:05\u202fPM · Jo · 2 guests', [keep('12:05\u202fPM'), give(' · Jo')], '2 guests'],
    ['words in a row give way together', 'Paid · Room service · Guest · 4 min', [give('Paid · Room service · Guest')], '4 min'],
    ['an app order', 'App #12 · Kavya · 1h 2m', [give('App #12 · Kavya')], '1h 2m'],
    ['one part only', '4 seats', [give('4 seats')], null],
  ])('%s', (_, text, pieces, end) => {
    expect(metaPieces(text)).toEqual({ pieces, end });
    expect([...pieces.map((p) => p.text), end === null ? '' : ` · ${end}`].join('')).toBe(text);
  });
});
