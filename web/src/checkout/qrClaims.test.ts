import { describe, expect, it } from 'vitest';
import type { BillPayment } from '../api/contract/bills';
import { bill, upiRequest } from '../../test/billFixtures';
import { claimedOverAsk, overAskText, qrConcern, settledClaimText, verifiedOverAsk } from './qrClaims';

const pay = (amountMinor: number, reference: string | null, kind: BillPayment['kind'] = 'payment'): BillPayment => ({
  id: `p-${amountMinor}-${reference}`,
  kind,
  methodName: 'UPI',
  amountMinor,
  tenderedMinor: null,
  reference,
});

describe('what the station watch does with a bill’s latest QR', () => {
  it.each([
    ['none', null, 'done'],
    ['cancelled', upiRequest({ status: 'cancelled', amountMinor: 225800, billDueMinor: 215800 }), 'done'],
    ['verified', upiRequest({ status: 'verified' }), 'done'],
    ['a gateway’s, asking too much', upiRequest({ provider: 'razorpay', amountMinor: 225800, billDueMinor: 215800 }), 'done'],
    ['waiting for the due', upiRequest({ amountMinor: 215800, billDueMinor: 215800 }), 'fine'],
    ['waiting for part of the due', upiRequest({ amountMinor: 100000, billDueMinor: 215800 }), 'fine'],
    ['claimed for the due', upiRequest({ status: 'claimed', amountMinor: 215800, billDueMinor: 215800 }), 'fine'],
    ['waiting for more than is due', upiRequest({ amountMinor: 225800, billDueMinor: 215800 }), 'stale'],
    ['expired for more than is due', upiRequest({ status: 'expired', amountMinor: 225800, billDueMinor: 215800 }), 'stale'],
    ['waiting on a bill paid elsewhere', upiRequest({ amountMinor: 225800, billDueMinor: 0, billStatus: 'paid' }), 'stale'],
    ['claimed for more than is due', upiRequest({ status: 'claimed', amountMinor: 225800, billDueMinor: 215800 }), 'claimedOver'],
    ['claimed on a bill paid elsewhere', upiRequest({ status: 'claimed', amountMinor: 225800, billDueMinor: 0, billStatus: 'paid' }), 'settledClaim'],
    ['claimed on a voided bill', upiRequest({ status: 'claimed', amountMinor: 225800, billDueMinor: 0, billStatus: 'void' }), 'settledClaim'],
  ])('%s: %s', (_, q, kind) => {
    expect(qrConcern(q).kind).toBe(kind);
  });

  it('a stale one carries what is due by the request’s own bill figures', () => {
    expect(qrConcern(upiRequest({ amountMinor: 225800, billDueMinor: 215800 }))).toMatchObject({ kind: 'stale', dueMinor: 215800 });
    expect(qrConcern(upiRequest({ amountMinor: 225800, billDueMinor: 0, billStatus: 'paid' }))).toMatchObject({ kind: 'stale', dueMinor: 0 });
  });
});

describe('a claimed QR that asks more than is due', () => {
  it.each([
    ['claimed, more than due', upiRequest({ status: 'claimed', amountMinor: 225800 }), 215800, { asked: 225800, due: 215800 }],
    ['claimed, exactly the due', upiRequest({ status: 'claimed', amountMinor: 215800 }), 215800, null],
    ['waiting, more than due (cancelled instead)', upiRequest({ amountMinor: 225800 }), 215800, null],
    ['claimed, a gateway’s', upiRequest({ status: 'claimed', provider: 'razorpay', amountMinor: 225800 }), 215800, null],
  ])('%s', (_, q, due, expected) => {
    expect(claimedOverAsk(q, due)).toEqual(expected);
  });

  it('says what to give back', () => {
    expect(overAskText(225800, 215800)).toBe('This QR asked ₹2,258.00; only ₹2,158.00 was due: return ₹100.00 once the bank shows it.');
  });
});

describe('a verified QR that asked more than its payment recorded', () => {
  const verified = upiRequest({ status: 'verified', amountMinor: 225800, utr: 'ABC123456' });
  it.each([
    ['booked for less under its UTR', [pay(10000, null), pay(215800, 'ABC123456')], { asked: 225800, due: 215800 }],
    ['booked in full', [pay(225800, 'ABC123456')], null],
    ['no payment under its UTR (another QR’s)', [pay(215800, 'OTHER123')], null],
    ['a refund under its UTR is not what was booked', [pay(225800, 'ABC123456'), pay(100000, 'ABC123456', 'refund')], null],
  ])('%s', (_, payments, expected) => {
    expect(verifiedOverAsk(verified, bill({ payments }))).toEqual(expected);
  });

  it('only a verified own QR counts', () => {
    const payments = [pay(215800, 'ABC123456')];
    expect(verifiedOverAsk({ ...verified, status: 'claimed' }, bill({ payments }))).toBeNull();
    expect(verifiedOverAsk({ ...verified, provider: 'razorpay' }, bill({ payments }))).toBeNull();
  });
});

it('a claim of a settled bill names the bill and the amount, and what to do', () => {
  expect(settledClaimText(upiRequest({ invoiceNumber: 'ST/2026-27/00007', amountMinor: 225800 }))).toBe(
    'Bill ST/2026-27/00007 is already settled, but the customer says they paid its UPI QR of ₹2,258.00: check the bank; if it came in, refund it.',
  );
});
