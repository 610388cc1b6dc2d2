import { describe, expect, it } from 'vitest';
import type { HandSetRules } from '../../api/contract/deliveryFee';
import type { MergeCandidate } from '../../api/contract/tableOperations';
import type { Floor, Table } from '../../api/contract/tables';
import { order } from '../../../test/orderFixtures';
import {
  oneGroup,
  canSwitchOrderType,
  chargeState,
  committedGuests,
  findSharedTable,
  mergeMatches,
  mergeSumLine,
  offeredGuests,
  openedEntry,
  previewKey,
  previewWait,
  shareBase,
  sharedChildren,
  suggestedSuffix,
  switchTarget,
  type SwitchInputs,
} from './rules';

const everyone = () => true;
const RULES: HandSetRules = { distanceRule: true, allowed: true, needsApproval: true, approvalPermission: 'delivery.fee_override', maxFeeMinor: 30000 };
const inputs = (fields: Partial<SwitchInputs> = {}): SwitchInputs => ({ toType: 'delivery', address: 'HSR', phone: '98450', name: '', charge: '40', reason: '', ...fields });

describe('switching the order type', () => {
  it.each([
    ['a takeaway', {}, true],
    ['a platform order', { platformId: 'p1' }, false],
    ['an order of merged tables', { mergeLabel: 'T1 + T2' }, false],
    ['a cancelled order', { status: 'cancelled' }, false],
    ['a dine-in order', { orderType: 'dine_in' as const }, false],
  ])('%s offers the switch: %s', (_, fields, offered) => {
    expect(canSwitchOrderType(order({ orderType: 'takeaway', ...fields }), everyone)).toBe(offered);
  });

  it.each([
    ['completed order', { status: 'completed' }, true],
    ['paid bill', { bill: { id: 'b', invoiceNumber: 'ST/1', totalMinor: 500, paidMinor: 500, status: 'paid' } }, true],
    ['refunded bill', { bill: { id: 'b', invoiceNumber: 'ST/1', totalMinor: 500, paidMinor: 500, status: 'partially_refunded' } }, true],
    ['unpaid bill', { bill: { id: 'b', invoiceNumber: 'ST/1', totalMinor: 500, paidMinor: 100, status: 'unpaid' } }, false],
  ])('a %s is settled: %s', (_, fields, settled) => {
    const target = switchTarget(order({ orderType: 'takeaway', subtotalMinor: 400, ...fields }));
    expect(target.settled).toBe(settled);
    expect(target.totalMinor).toBe('bill' in fields ? 500 : 400);
  });

  it.each([
    ['blank phone', inputs({ phone: ' ' }), RULES, 'Enter the delivery address and the contact number to see the new total.'],
    ['rules being asked', inputs(), 'asking' as const, 'Working out the new total…'],
    ['unreadable charge', inputs({ charge: '4o' }), RULES, 'Enter the delivery charge to see the new total.'],
    ['charge above the limit', inputs({ charge: '300.01' }), RULES, ''],
    ['no typing allowed', inputs(), { ...RULES, allowed: false }, ''],
    ['ready', inputs(), RULES, null],
    ['to takeaway, rules never asked', inputs({ toType: 'takeaway', phone: '' }), null, null],
  ])('preview with %s', (_, given, rules, wait) => {
    expect(previewWait(given, rules)).toBe(wait);
  });

  it('reads the charge under the distance rule only, and leaves the reason out of the preview key', () => {
    expect(chargeState(inputs({ charge: '300' }), RULES)).toEqual({ kind: 'ok', minor: 30000 });
    expect(chargeState(inputs({ charge: '300.01' }), RULES)).toEqual({ kind: 'too_large' });
    expect(chargeState(inputs(), { ...RULES, distanceRule: false })).toBeNull();
    const target = switchTarget(order({ orderType: 'takeaway' }));
    expect(previewKey(target, inputs({ reason: 'Called back' }), RULES)).toBe(previewKey(target, inputs(), RULES));
    expect(previewKey(target, inputs({ charge: '41' }), RULES)).not.toBe(previewKey(target, inputs(), RULES));
  });
});

describe('merging tables', () => {
  const candidate = (fields: Partial<MergeCandidate>): MergeCandidate => ({
    orderId: 'o',
    orderNumber: 1,
    tableName: 'T1',
    floorName: 'Main Hall',
    customerName: null,
    itemCount: 1,
    subtotalMinor: 10000,
    priceTypeName: null,
    billed: false,
    ...fields,
  });
  const list = [
    candidate({ orderId: 'a', orderNumber: 1004, tableName: 'T2', customerName: 'Kavya Menon' }),
    candidate({ orderId: 'b', orderNumber: 1005, tableName: 'T12', customerName: 'Rahul Verma' }),
    candidate({ orderId: 'c', orderNumber: 1006, tableName: 'G2', customerName: 'Kavya Iyer', floorName: 'Garden' }),
  ];

  it('finds the rows holding every word, in any case', () => {
    expect(mergeMatches(list, 't2 KAVYA').map((c) => c.orderId)).toEqual(['a']);
    expect(mergeMatches(list, '#1005').map((c) => c.orderId)).toEqual(['b']);
    expect(mergeMatches(list, 'kavya garden').map((c) => c.orderId)).toEqual(['c']);
    expect(mergeMatches(list, '  ').length).toBe(3);
  });

  it('counts the opened order as ticked: one other table ticked makes the sum', () => {
    const opened = openedEntry(order({ id: 'mine', tableName: 'T5', itemCount: 3, subtotalMinor: 45000 }), list);
    expect(mergeSumLine(['mine'], opened, list)).toBe('Tick two or more tables.');
    expect(mergeSumLine(['mine', 'b'], opened, list)).toBe('T5 + T12 · 4 items · ₹550.00 before GST');
  });

  // Read back after a lost answer: each order sent, by itself; the tables' names may have moved meanwhile.
  const group = (...tables: string[]) => ({ members: tables.map((tableName) => ({ tableName })), combined: null, subtotalMinor: 1000 });
  it.each<[string, (ReturnType<typeof group> | null)[], number, boolean]>([
    ['both orders in one group', [group('T2', 'T5'), group('T2', 'T5')], 2, true],
    ['both in one group, T5’s order moved to T6 meanwhile', [group('T2', 'T6'), group('T6', 'T2')], 2, true],
    ['the second order in no group', [group('T2', 'T5'), null], 2, false],
    ['each in a group of its own with another table', [group('T2', 'T7'), group('T5', 'T8')], 2, false],
    ['a group of two where three were sent', [group('T2', 'T5'), group('T2', 'T5'), group('T2', 'T5')], 3, false],
    ['the first order in no group', [null, group('T5', 'T8')], 2, false],
  ])('the merge holds: %s', (_name, groups, sent, held) => {
    expect(oneGroup(groups, sent)).toBe(held);
  });
});

describe('sharing a table', () => {
  const table = (id: string, name: string, fields: Partial<Table> = {}): Table => ({
    id,
    name,
    seats: 4,
    floorId: 'hall',
    isActive: true,
    parentTableId: null,
    openOrder: null,
    reservation: null,
    ...fields,
  });
  const floors = (extra: Table[]): Floor[] => [{ id: 'hall', name: 'Hall', isAc: true, tables: [table('t1', '1'), ...extra] }];
  const ab = [table('s1', '1 A', { parentTableId: 't1' }), table('s2', '1 b', { parentTableId: 't1' })];

  it('suggests the first free letter, none when A to H are taken, and names a share of a share after the parent', () => {
    const two = floors(ab);
    expect(suggestedSuffix(two, shareBase(two, 't1', '1'))).toBe('C');
    const full = floors('ABCDEFGH'.split('').map((l, i) => table(`x${i}`, `1 ${l}`, { parentTableId: 't1' })));
    expect(suggestedSuffix(full, shareBase(full, 't1', '1'))).toBe('');
    const fromChild = shareBase(two, 's1', '1 A');
    expect(fromChild.name).toBe('1');
    expect(sharedChildren(two, fromChild).map((t) => t.name)).toEqual(['1 A', '1 b']);
    // A taken-over letter on an inactive table is free again.
    const gone = floors([table('s1', '1 A', { parentTableId: 't1', isActive: false })]);
    expect(suggestedSuffix(gone, shareBase(gone, 't1', '1'))).toBe('A');
  });

  it('finds the new table whose name has the blanks of the typed suffix made one', () => {
    const answer = floors([table('s3', '1 Big one', { parentTableId: 't1' })]);
    expect(findSharedTable(answer, '1', ' big   ONE ')?.id).toBe('s3');
    expect(findSharedTable(answer, '1', 'other')).toBeNull();
  });
});

describe('guests', () => {
  it('offers the common counts with the current one added in order', () => {
    expect(offeredGuests('60')).toEqual([...Array.from({ length: 20 }, (_, i) => i + 1), 25, 30, 40, 50, 60]);
    expect(offeredGuests('4').length).toBe(24);
    expect(offeredGuests('600').length).toBe(24);
  });

  it.each([
    ['0', '60', null],
    ['600', '60', null],
    ['60', '60', null],
    ['', '60', null],
    ['007', '60', '7'],
    ['8', '60', '8'],
  ])('typing %s over %s reports %s', (text, current, reported) => {
    expect(committedGuests(text, current)).toBe(reported);
  });
});
