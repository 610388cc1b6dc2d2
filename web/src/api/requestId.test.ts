import { describe, expect, it } from 'vitest';
import type { HandSetRules } from './contract/deliveryFee';
import type { LineHistory, MergeGroup } from './contract/orders';
import { order } from '../../test/orderFixtures';
import { billRequestKey } from '../checkout/makeBill';
import { chargeRequestKey } from '../delivery/chargeRules';
import { changeRequestKey, type ChangeDraft } from '../orders/changeRules';
import { sendRequestKey } from '../orders/lines';
import { switchRequestKey, switchTarget, type SwitchInputs } from '../orders/tableOps/rules';
import { mergedBillRequestKey } from '../orders/mergedBilling';
import { inputsKey, newRequestId, requestFor } from './requestId';

describe('the request id of a press', () => {
  let made = 0;
  const fresh = () => `id-${++made}`;

  it.each([
    ['nothing kept: a fresh id', null, 'a', 'fresh'],
    ['kept for the same inputs: the kept id', { requestId: 'kept', key: 'a' }, 'a', 'kept'],
    ['kept for other inputs: a fresh id', { requestId: 'kept', key: 'a' }, 'b', 'fresh'],
  ] as const)('%s', (_, kept, key, expected) => {
    const request = requestFor(kept, key, fresh);
    expect(request.key).toBe(key);
    if (expected === 'kept') expect(request).toBe(kept);
    else expect(request.requestId).toMatch(/^id-\d+$/);
  });

  it('makes UUIDs by default, and keys parts as they are', () => {
    expect(requestFor(null, 'a').requestId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newRequestId()).not.toBe(newRequestId());
    expect(inputsKey('o1', 5500)).not.toBe(inputsKey('o1', '5500'));
    expect(inputsKey('o1', null)).not.toBe(inputsKey('o1'));
  });
});

const RULES: HandSetRules = { distanceRule: true, allowed: true, needsApproval: false, approvalPermission: 'delivery.fee_override', maxFeeMinor: 30000 };
const takeaway = order({ id: 'o7', version: 4, orderType: 'takeaway', tableId: null, tableName: null });
// The same order once the switch to delivery took: turned over, its version moved.
const switched = order({ ...takeaway, version: 5, orderType: 'delivery', deliveryAddress: '4th Cross', customerPhone: '98450' });
const toDelivery = (fields: Partial<SwitchInputs> = {}): SwitchInputs => ({ toType: 'delivery', address: '4th Cross', phone: '98450', name: '', charge: '40', reason: '', ...fields });
// `typedAgainst`: the order's version when the entries were typed (4 unless typed again).
const switchKey = (o = takeaway, fields: Partial<SwitchInputs> = {}, typedAgainst = 4) => switchRequestKey(switchTarget(o), toDelivery(fields), RULES, typedAgainst);

const GROUP: MergeGroup = { members: [{ tableName: 'T2' }, { tableName: 'T9' }], combined: null, subtotalMinor: 132800 };

const HISTORY: LineHistory = { current: 2, stages: { waiting: 0, held: 0, sent: 2, preparing: 0, ready: 0, served: 0 }, cancelled: 0, requests: [] };
const draft = (fields: Partial<ChangeDraft> = {}): ChangeDraft => ({ history: HISTORY, wanted: 3, extra: 'send', note: '', lineNote: '', ...fields });

type Row = [write: string, change: string, first: string, second: string, outcome: 'keeps' | 'new'];

/**
 * Every write that carries a requestId: a press with the first inputs, then
 * one with the second. The same inputs repeat the kept request (the main PC
 * answers it once); anything else asked of the main PC is a new request.
 */
it.each<Row>([
  ['delivery charge', 'the same charge and reason, typed otherwise', chargeRequestKey('o7', '55', 'road works', 3000), chargeRequestKey('o7', ' 55.00 ', ' road works ', 3000), 'keeps'],
  ['delivery charge', 'another charge (₹55, then ₹80)', chargeRequestKey('o7', '55', 'road works', 3000), chargeRequestKey('o7', '80', 'road works', 3000), 'new'],
  ['delivery charge', 'another reason', chargeRequestKey('o7', '55', 'road works', 3000), chargeRequestKey('o7', '55', 'regular customer', 3000), 'new'],
  ['delivery charge', 'another order', chargeRequestKey('o7', '55', 'road works', 3000), chargeRequestKey('o8', '55', 'road works', 3000), 'new'],
  ['delivery charge', 'typed again against the charge another till set since', chargeRequestKey('o7', '55', 'road works', 3000), chargeRequestKey('o7', '55', 'road works', 7000), 'new'],
  ['bill making', 'the order moved on, by this bill or another station', billRequestKey(takeaway), billRequestKey(order({ ...takeaway, version: 9, itemCount: 5 })), 'keeps'],
  ['bill making', 'another order', billRequestKey(takeaway), billRequestKey({ id: 'o8' }), 'new'],
  ['bill of merged tables', 'the same group, pressed again', mergedBillRequestKey(takeaway, GROUP), mergedBillRequestKey(takeaway, { ...GROUP }), 'keeps'],
  ['bill of merged tables', 'the order moved on (its bill taken back)', mergedBillRequestKey(takeaway, GROUP), mergedBillRequestKey(switched, GROUP), 'new'],
  ['bill of merged tables', 'another table of the group took a dish', mergedBillRequestKey(takeaway, GROUP), mergedBillRequestKey(takeaway, { ...GROUP, subtotalMinor: 150500 }), 'new'],
  ['bill of merged tables', 'a table more in the group', mergedBillRequestKey(takeaway, GROUP), mergedBillRequestKey(takeaway, { ...GROUP, members: [...GROUP.members, { tableName: 'T4' }] }), 'new'],
  ['bill of merged tables', 'another order of the group pressed', mergedBillRequestKey(takeaway, GROUP), mergedBillRequestKey({ id: 'o8', version: 4 }, GROUP), 'new'],
  ['order type switch', 'the order turned over and its version moved by this very switch, nothing typed since', switchKey(), switchKey(switched), 'keeps'],
  ['order type switch', 'the same entries typed again after another till switched the order back', switchKey(), switchKey(order({ ...takeaway, version: 6 }), {}, 6), 'new'],
  ['order type switch', 'another reason', switchKey(), switchKey(takeaway, { reason: 'Customer called back' }), 'keeps'],
  ['order type switch', 'the same charge typed otherwise, spaces around the address', switchKey(), switchKey(takeaway, { charge: '40.00', address: ' 4th Cross ' }), 'keeps'],
  ['order type switch', 'another address', switchKey(), switchKey(takeaway, { address: '5th Cross' }), 'new'],
  ['order type switch', 'another phone', switchKey(), switchKey(takeaway, { phone: '98451' }), 'new'],
  ['order type switch', 'another name', switchKey(), switchKey(takeaway, { name: 'Meera' }), 'new'],
  ['order type switch', 'another charge', switchKey(), switchKey(takeaway, { charge: '45' }), 'new'],
  ['order type switch', 'another order', switchKey(), switchKey(order({ ...takeaway, id: 'o8' })), 'new'],
  ['change of a sent dish', 'the same change', changeRequestKey(draft()), changeRequestKey(draft()), 'keeps'],
  ['change of a sent dish', 'another quantity', changeRequestKey(draft()), changeRequestKey(draft({ wanted: 4 })), 'new'],
  ['change of a sent dish', 'extra units held, not sent', changeRequestKey(draft()), changeRequestKey(draft({ extra: 'hold' })), 'new'],
  ['change of a sent dish', 'another note', changeRequestKey(draft()), changeRequestKey(draft({ note: 'less oil' })), 'new'],
  ['change of a sent dish', 'the kitchen moved on since it was read', changeRequestKey(draft()), changeRequestKey(draft({ history: { ...HISTORY, stages: { ...HISTORY.stages, sent: 1, preparing: 1 } } })), 'new'],
  ['send of a waiting line', 'the same line and units at the same version', sendRequestKey(takeaway, 'l1', 2), sendRequestKey(takeaway, 'l1', 2), 'keeps'],
  ['send of a waiting line', 'other units', sendRequestKey(takeaway, 'l1', 2), sendRequestKey(takeaway, 'l1', undefined), 'new'],
  ['send of a waiting line', 'the order read again after it moved', sendRequestKey(takeaway, 'l1', 2), sendRequestKey(switched, 'l1', 2), 'new'],
  ['send of a waiting line', 'another line', sendRequestKey(takeaway, 'l1', 2), sendRequestKey(takeaway, 'l2', 2), 'new'],
])('%s, %s: %s id', (_write, _change, first, second, outcome) => {
  const pressed = requestFor(null, first);
  const again = requestFor(pressed, second);
  expect(again.requestId === pressed.requestId ? 'keeps' : 'new').toBe(outcome);
});
