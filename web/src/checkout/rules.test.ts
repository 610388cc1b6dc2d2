import { describe, expect, it } from 'vitest';
import type { Bill, PaymentMethod } from '../api/contract/bills';
import type { GatewayPayment } from '../api/contract/upi';
import { line, menu, order } from '../../test/orderFixtures';
import { adjustShows, canApply, discountChoice, discountStart, percentToBp, type ApplyState } from './discount';
import { serviceEstimate } from './estimate';
import { billPreview, heldText } from './makeBill';
import { qrPanel, qrTabs } from './qrChoice';
import { checkoutTitle, closedBillState, settledFigures, settledLine } from './settled';
import { changeToReturn, creditLine, initialMethod, offeredMethods, payLine, quickCash } from './tender';
import { countdown, gatewayAsUpi, GATEWAY_LABELS, normalUtr, secondsLeft, UPI_LABELS, utrValid } from './upiRules';

const m = (id: string, kind: PaymentMethod['kind'], flags: Partial<PaymentMethod> = {}): PaymentMethod => ({
  id, name: id, kind, isActive: true, isCredit: false, isWallet: false, isLoyalty: false, isRider: false, ...flags,
});
const CASH = m('cash', 'cash');
const UPI = m('upi', 'upi');
const CARD = m('card', 'card');
const CREDIT = m('credit', 'other', { isCredit: true, name: 'Customer credit' });
const WALLET = m('wallet', 'other', { isWallet: true });
const RIDER = m('rider', 'other', { isRider: true });
const ALL = [CASH, UPI, CARD, CREDIT, WALLET, RIDER, m('cheque', 'other', { isActive: false })];
const canOf = (...perms: string[]) => (p: string) => perms.includes(p);
const ids = (list: PaymentMethod[]) => list.map((x) => x.id);

describe('payment methods offered', () => {
  it.each([
    [['bills.pay_cash', 'bills.pay_upi'], true, true, ['cash', 'upi', 'card', 'credit', 'wallet', 'rider']],
    [['bills.pay_cash'], false, false, ['cash']],
    [['bills.pay_upi'], false, false, ['upi', 'card']],
    [[], false, false, ['cash', 'upi', 'card']],
    [[], true, false, ['cash', 'upi', 'card', 'credit', 'wallet']],
  ])('with %j, credit %s, rider %s', (perms, credit, rider, expected) => {
    expect(ids(offeredMethods(ALL, canOf(...perms), credit, rider))).toEqual(expected);
  });

  it.each([
    ['credit', 'credit'],
    ['rider', 'rider'],
    [null, 'cash'],
  ] as const)('starts with the %s preference', (preferred, expected) => {
    expect(initialMethod([RIDER, CASH, CREDIT], preferred)?.id).toBe(expected);
  });
  it('starts with nothing when only a rider method is offered and none is preferred', () => {
    expect(initialMethod([RIDER], null)).toBeNull();
  });
});

describe('tender and change', () => {
  const pay = (method: PaymentMethod | null, amountText: string, receivedText = '', referenceText = '', due = 42000) =>
    payLine({ method, amountText, receivedText, referenceText, due });

  it.each([
    ['blank amount pays the whole due', CASH, '', '', { line: { methodId: 'cash', amountMinor: 42000 } }],
    ['exact cash with tender', CASH, '420', '500', { line: { methodId: 'cash', amountMinor: 42000, tenderedMinor: 50000 } }],
    ['part payment', CARD, '100.50', '', { line: { methodId: 'card', amountMinor: 10050 } }],
    ['over-tender far above', CASH, '', '2,000', { line: { methodId: 'cash', amountMinor: 42000, tenderedMinor: 200000 } }],
    ['unreadable cash received is ignored', CASH, '', 'lots', { line: { methodId: 'cash', amountMinor: 42000 } }],
    ['zero', CASH, '0', '', { error: 'Enter an amount.' }],
    ['letters', CASH, 'ten', '', { error: 'Enter an amount.' }],
    ['three decimals', CASH, '1.005', '', { error: 'Enter an amount.' }],
    ['above the due', CASH, '420.01', '', { error: 'Only ₹420.00 is left to pay.' }],
    ['cash short of the amount', CASH, '420', '400', { error: 'Cash received is less than the amount.' }],
    ['no method', null, '', '', { error: 'Choose a payment method.' }],
  ])('%s', (_name, method, amount, received, expected) => {
    expect(pay(method, amount, received)).toEqual(expected);
  });

  it('sends a trimmed reference for UPI and card, none when blank', () => {
    expect(pay(UPI, '', '', '  UTR778  ')).toEqual({ line: { methodId: 'upi', amountMinor: 42000, reference: 'UTR778' } });
    expect(pay(CARD, '', '', '   ')).toEqual({ line: { methodId: 'card', amountMinor: 42000 } });
  });

  it('sends an empty list when nothing is due, whatever is typed', () => {
    expect(pay(null, 'x', '', '', 0)).toEqual({ line: null });
  });

  it('splits: the second payment takes what the first left', () => {
    const first = pay(CARD, '300', '', '', 94200);
    expect(first).toEqual({ line: { methodId: 'card', amountMinor: 30000 } });
    expect(pay(UPI, '', '', '', 94200 - 30000)).toEqual({ line: { methodId: 'upi', amountMinor: 64200 } });
  });

  it.each([
    [CASH, 42000, 50000, 8000],
    [CASH, 42000, 42000, 0],
    [CASH, 42000, null, 0],
    [CARD, 42000, 50000, 0],
  ])('change for %s', (method, amount, received, expected) => {
    expect(changeToReturn(method, amount, received)).toBe(expected);
  });

  it.each([
    [42000, [42000, 50000, 60000, 200000]],
    [250000, [250000, 260000, 400000]],
    [50000, [50000, 60000, 200000]],
    [1, [1, 10000, 20000, 50000]],
  ])('quick cash for %i', (amount, expected) => {
    expect(quickCash(amount)).toEqual(expected);
  });

  it('saves credit for the whole due, or the amount typed while credit is chosen', () => {
    expect(creditLine(CREDIT, CASH, '100', 42000)).toEqual({ line: { methodId: 'credit', amountMinor: 42000 } });
    expect(creditLine(CREDIT, CREDIT, '100', 42000)).toEqual({ line: { methodId: 'credit', amountMinor: 10000 } });
    expect(creditLine(CREDIT, CREDIT, '0', 42000)).toEqual({ error: 'Enter an amount.' });
    expect(creditLine(CREDIT, CREDIT, '500', 42000)).toEqual({ error: 'Only ₹420.00 is left to pay.' });
  });
});

describe('discount percent', () => {
  it.each([
    ['12.5', 1250],
    ['1.005', 101],
    ['1.0049', 100],
    ['0.005', 1],
    ['100', 10000],
    ['100.00', 10000],
    ['007', 700],
    [' 10 ', 1000],
    ['0', null],
    ['0.004', null],
    ['100.5', null],
    ['100.001', null],
    ['1000', null],
    ['ten', null],
    ['1e1', null],
    ['-5', null],
    ['.5', null],
    ['', null],
  ])('%j is %s basis points', (text, expected) => {
    expect(percentToBp(text)).toBe(expected);
  });

  it('sends amounts in minor units and a blank reason as "Discount given"', () => {
    expect(discountChoice('amount', '50', '  ')).toEqual({ kind: 'amount', value: 5000, reason: 'Discount given' });
    expect(discountChoice('percent', '12.5', ' regular ')).toEqual({ kind: 'percent', value: 1250, reason: 'regular' });
    expect(discountChoice('amount', '0', '')).toBeNull();
  });

  it('starts from the voucher, else the discount as an amount', () => {
    expect(discountStart({ voucherCode: 'FLAT100', discountMinor: 10000 })).toEqual({ mode: 'voucher', value: '', voucher: 'FLAT100' });
    expect(discountStart({ voucherCode: null, discountMinor: 5000 })).toEqual({ mode: 'amount', value: '50.00', voucher: '' });
    expect(discountStart({ voucherCode: null, discountMinor: 0 })).toEqual({ mode: 'none', value: '', voucher: '' });
  });

  const state = (s: Partial<ApplyState>): ApplyState => ({ mode: 'none', editing: false, value: '', voucher: '', serviceTicked: false, managerNeeded: false, managerFilled: false, ...s });
  const plainBill = { voucherCode: null, discountMinor: 0, serviceChargeMinor: 0 };
  it.each([
    ['nothing chosen on a plain bill', state({}), plainBill, false],
    ['removing a discount', state({}), { ...plainBill, discountMinor: 5000 }, true],
    ['the service box alone', state({ serviceTicked: true }), plainBill, true],
    ['editing a percent without a value', state({ mode: 'percent', editing: true }), plainBill, false],
    ['editing a percent with a value', state({ mode: 'percent', editing: true, value: '5' }), plainBill, true],
    ['the same voucher again', state({ mode: 'voucher', editing: true, voucher: ' FLAT100 ' }), { ...plainBill, voucherCode: 'FLAT100' }, false],
    ['another voucher', state({ mode: 'voucher', editing: true, voucher: 'WELCOME10' }), { ...plainBill, voucherCode: 'FLAT100' }, true],
    ['a manager still to fill in', state({ mode: 'percent', editing: true, value: '15', managerNeeded: true }), plainBill, false],
    ['a manager filled in', state({ mode: 'percent', editing: true, value: '15', managerNeeded: true, managerFilled: true }), plainBill, true],
  ])('Apply for %s', (_name, s, bill, expected) => {
    expect(canApply(s, bill)).toBe(expected);
  });
});

describe('UPI and gateway', () => {
  it('labels every status', () => {
    expect(Object.values(UPI_LABELS)).toHaveLength(7);
    expect(UPI_LABELS.expired).toBe('QR timer ended — still check before closing');
    expect(GATEWAY_LABELS.needs_review).toBe('Payment needs review');
  });

  it.each([
    ['2026-12-14T10:05:00Z', Date.parse('2026-12-14T10:00:00Z'), 300, '5:00'],
    ['2026-12-14T10:00:05.4Z', Date.parse('2026-12-14T10:00:00Z'), 5, '0:05'],
    ['2026-12-14T10:00:00Z', Date.parse('2026-12-14T10:01:00Z'), 0, '0:00'],
  ])('counts down to %s', (expiresAt, now, seconds, text) => {
    expect(secondsLeft(expiresAt, now)).toBe(seconds);
    expect(countdown(seconds)).toBe(text);
  });
  it.each([null, undefined, '', 'soon'])('shows no countdown for the expiry %j', (expiresAt) => {
    expect(secondsLeft(expiresAt, Date.now())).toBeNull();
  });

  it.each([
    ['abc 123', 'ABC123', true],
    ['12345', '12345', false],
    ['', '', true],
    ['UTR-123456', 'UTR-123456', false],
    ['a'.repeat(36), 'A'.repeat(36), false],
  ])('reads the UTR %j', (typed, sent, valid) => {
    expect(normalUtr(typed)).toBe(sent);
    expect(utrValid(normalUtr(typed))).toBe(valid);
  });

  it('hands an open gateway payment over as a UPI request', () => {
    const p: GatewayPayment = {
      id: 'gwp-1', version: 3, billId: 'b1', invoiceNumber: 'ST/1', orderNumber: 7, place: 'T7', restaurantName: 'Saffron Table',
      provider: 'paynest', providerLabel: 'PayNest', environment: 'sandbox', orderId: 'ord_9', amountMinor: 5000, qrSvg: '<svg/>',
      qrData: 'upi://pay?x', status: 'pending', expiresAt: '2026-12-14T10:00:00Z', resultMessage: null, lastError: null, bankRef: null,
      providerTxnId: 'txn_1', confirmedAt: null, closeReason: null, createdByName: 'Priya', createdAt: '2026-12-14T09:50:00Z',
      billTotalMinor: 9000, billDueMinor: 5000, billStatus: 'unpaid',
    };
    expect(gatewayAsUpi(p)).toMatchObject({
      id: 'gwp-1', version: 3, reference: 'ord_9', vpa: 'PayNest', payeeName: 'Saffron Table', note: 'Bill ST/1', uri: 'upi://pay?x',
      status: 'waiting', utr: 'txn_1', verifiedVia: 'gateway', provider: 'paynest', claimedAt: null, verifiedByName: null,
    });
    expect(gatewayAsUpi({ ...p, bankRef: 'BNK1' }).utr).toBe('BNK1');
  });

  const GW = [
    { provider: 'paynest', label: 'PayNest', reachable: true, routed: true },
    { provider: 'tezpay', label: 'TezPay', reachable: false, routed: false },
  ];
  it.each([
    ['the routed gateway first', GW, null, false, true, 'gateway:paynest'],
    ['the first tab pressed', GW, null, true, true, 'upi'],
    ['another gateway chosen', GW, 'tezpay', true, true, 'gateway:tezpay'],
    ['a running payment’s gateway', GW, 'tezpay', false, false, 'gateway:tezpay'],
    ['no gateways, own QR on', [], null, false, true, 'upi'],
    ['no gateways, own QR off', [], null, false, false, 'none'],
    ['a chosen gateway that left the list', GW.slice(0, 1), 'tezpay', true, false, 'none'],
  ])('shows %s', (_name, list, chosen, used, upiQr, expected) => {
    const panel = qrPanel(list, chosen, used, upiQr);
    expect(panel.kind === 'gateway' ? `gateway:${panel.gateway.provider}` : panel.kind).toBe(expected);
  });
  it('names the tabs', () => {
    expect(qrTabs(GW, true).map((t) => t.label)).toEqual(['Own UPI QR', 'PayNest', 'TezPay (offline)']);
    expect(qrTabs(GW, false)[0].label).toBe('Enter reference');
    expect(qrTabs([], true)).toEqual([]);
  });
});

describe('bill figures', () => {
  const bill = (fields: Partial<Bill>) => ({ totalMinor: 42000, customerName: 'Sneha Iyer', payments: [], ...fields }) as Bill;
  const pay = (methodName: string, amountMinor: number, tenderedMinor: number | null = null, kind: 'payment' | 'refund' = 'payment') => ({ id: 'p', kind, methodName, amountMinor, tenderedMinor, reference: null });
  const config = { paymentMethods: [CREDIT] };

  it.each([
    ['cash with change', [pay('Cash', 42000, 50000)], { credit: 0, change: 8000, received: 42000 }, '₹420.00 received · table is free'],
    ['wholly on credit', [pay('Customer credit', 42000)], { credit: 42000, change: 0, received: 0 }, "₹420.00 saved on Sneha Iyer's credit account · table is free"],
    ['part credit', [pay('Customer credit', 12000), pay('Cash', 30000, 30000)], { credit: 12000, change: 0, received: 30000 }, "₹120.00 saved on Sneha Iyer's credit account · ₹300.00 received · table is free"],
    ['refunds do not count', [pay('Cash', 42000), pay('Cash', 1000, 5000, 'refund')], { credit: 0, change: 0, received: 42000 }, '₹420.00 received · table is free'],
  ])('%s', (_name, payments, figures, text) => {
    const b = bill({ payments });
    expect(settledFigures(b, config)).toEqual(figures);
    expect(settledLine(b, figures)).toBe(text);
  });
  it('names "the customer" when the bill has no name', () => {
    const b = bill({ customerName: null, payments: [pay('Customer credit', 42000)] });
    expect(settledLine(b, settledFigures(b, config))).toBe("₹420.00 saved on the customer's credit account · table is free");
  });

  it.each([
    [null, 'Bill for order #41'],
    [{ status: 'unpaid', invoiceNumber: 'ST/9' }, 'Bill ST/9'],
    [{ status: 'paid', invoiceNumber: 'ST/9' }, 'Paid · ST/9'],
    [{ status: 'refunded', invoiceNumber: 'ST/9' }, 'Bill ST/9'],
  ] as const)('titles %j', (b, title) => {
    expect(checkoutTitle(b, 41)).toBe(title);
  });
  it.each([
    ['void', { status: 'void', voidReason: 'Guest left', cancelledAt: null, refundedMinor: 0 }, 'Bill void'],
    ['cancelled', { status: 'void', voidReason: null, cancelledAt: '2026-12-14T10:00:00Z', refundedMinor: 0 }, 'Bill cancelled'],
    ['refunded', { status: 'refunded', voidReason: null, cancelledAt: null, refundedMinor: 42000 }, 'Bill refunded'],
    ['partly refunded', { status: 'partially_refunded', voidReason: null, cancelledAt: null, refundedMinor: 100 }, 'Bill partly refunded'],
    ['paid', { status: 'paid', voidReason: null, cancelledAt: null, refundedMinor: 0 }, null],
  ] as const)('a %s bill states itself', (_name, b, heading) => {
    expect(closedBillState(b)?.heading ?? null).toBe(heading);
  });
});

describe('bill making and the service estimate', () => {
  it('leaves held items out of the count and subtotal', () => {
    const o = order({
      itemCount: 5,
      subtotalMinor: 100000,
      items: [line({ quantity: 2, lineTotalMinor: 40000, status: 'sent' }), line({ quantity: 3, lineTotalMinor: 60000, held: true, itemName: 'Gulab Jamun' })],
    });
    expect(billPreview(o)).toEqual({ count: 2, subtotal: 40000 });
    expect(heldText(o.items.filter((l) => l.held))).toBe('Not taken, on hold: 3 × Gulab Jamun. It is taken off the order when the bill is made.');
    expect(billPreview(order({ itemCount: 3, subtotalMinor: 60000, items: [o.items[1]] }))).toEqual({ count: 0, subtotal: 0 });
  });

  it('estimates per item, rounding halves up, skipping held, cancelled and uncharged items', () => {
    const base = menu();
    const m2 = {
      ...base,
      categories: [
        { id: 'food', name: 'Food', isActive: true, serviceChargeBp: 500, color: null },
        { id: 'drinks', name: 'Drinks', isActive: true, serviceChargeBp: 0, color: null },
        { id: 'cakes', name: 'Cakes', isActive: true, serviceChargeBp: 250, color: null },
      ],
      items: [
        { ...base.items[0], id: 'i-food', categoryId: 'food' },
        { ...base.items[0], id: 'i-drink', categoryId: 'drinks' },
        { ...base.items[0], id: 'i-cake', categoryId: 'cakes' },
      ],
    };
    const o = order({
      items: [
        line({ menuItemId: 'i-food', quantity: 1, unitPriceMinor: 1010, modifiersPriceMinor: 0, status: 'sent' }),
        line({ menuItemId: 'i-food', quantity: 2, unitPriceMinor: 1000, modifiersPriceMinor: 50, status: 'sent' }),
        line({ menuItemId: 'i-drink', quantity: 1, unitPriceMinor: 5000, status: 'sent' }),
        line({ menuItemId: 'i-cake', quantity: 1, unitPriceMinor: 1000, status: 'served' }),
        line({ menuItemId: 'i-food', quantity: 9, unitPriceMinor: 9000, status: 'cancelled' }),
        line({ menuItemId: 'i-food', quantity: 9, unitPriceMinor: 9000, held: true }),
        line({ menuItemId: 'gone', quantity: 1, unitPriceMinor: 9000, status: 'sent' }),
      ],
    });
    // 50.5 → 51, 105 → 105, 25 → 25
    expect(serviceEstimate(o, m2)).toEqual({ estimateMinor: 181, rates: ['Food 5%', 'Cakes 2.5%'] });
    expect(serviceEstimate(order({ items: [o.items[2]] }), m2)).toBeNull();
  });
});

describe('a bill read after a lost adjust holds what was sent', () => {
  const plain = { discountMinor: 0, discountReason: null, voucherCode: null, serviceChargeMinor: 0 };
  const tenOff = { ...plain, discountMinor: 10500, discountReason: 'Regular guest' };
  const amount = (value: number, reason = 'Regular guest') => ({ discount: { kind: 'amount' as const, value, reason }, serviceCharge: false });
  const percent = (value: number, reason = 'Regular guest') => ({ discount: { kind: 'percent' as const, value, reason }, serviceCharge: false });
  it.each([
    ['the amount sent, with its reason', plain, tenOff, amount(10500), true],
    ['nothing changed: not made', plain, plain, amount(10500), false],
    ['the same amount for another reason (another till)', plain, { ...tenOff, discountReason: 'Birthday' }, amount(10500), false],
    ['a percent: a discount with its reason that moved since the press', plain, tenOff, percent(500), true],
    ['a percent: the discount still as it stood at the press', tenOff, tenOff, percent(1000), false],
    ['a percent that stood as sent while the service charge was the change', tenOff, { ...tenOff, serviceChargeMinor: 2000 }, { ...percent(500), serviceCharge: true }, true],
    ['the service charge asked but not on the bill', plain, tenOff, { ...amount(10500), serviceCharge: true }, false],
    ['a voucher sent: the bill carries it', plain, { ...plain, discountMinor: 10000, discountReason: 'Voucher FLAT100', voucherCode: 'FLAT100' }, { voucherCode: 'flat100', serviceCharge: false }, true],
    ['a discount sent but a voucher on the bill', plain, { ...tenOff, voucherCode: 'FLAT100' }, amount(10500), false],
    ['the discount removed', tenOff, plain, { serviceCharge: false }, true],
    ['removal asked, the discount still there', tenOff, tenOff, { serviceCharge: false }, false],
  ])('%s', (_name, before, now, sent, shows) => {
    expect(adjustShows(before, now, sent)).toBe(shows);
  });
});
