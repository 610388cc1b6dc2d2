import { beforeEach, describe, expect, it } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { loadOwed } from './record';
import type { EndedEntry, NewQrEntry, PaymentEntry, QrEntry, ReturnEntry } from './entries';
import { shortText } from './OwedNotices';
import type { ShownNotice } from './shownNotices';

describe('the folded line of a notice: the amount first, then the bill', () => {
  const request = upiRequest({ amountMinor: 225800, place: 'T7', invoiceNumber: 'ST/2026-27/00041' });
  const by = { id: 'u1', name: 'Priya Nair' };
  const ref = { billId: 'b1', invoiceNumber: 'ST/2026-27/00041', place: 'T7' };
  const qr: QrEntry = { ...ref, id: 'qr:upi-1', kind: 'qr', upiId: 'upi-1', amountMinor: 225800, by, at: '', claimed: true, state: 'live' };
  const back: ReturnEntry = { ...ref, id: 'return:upi-1', kind: 'return', amountMinor: 225800, reason: 'cameIn', by, at: '' };
  const pay: PaymentEntry = { ...ref, id: 'pay:r', kind: 'payment', requestId: 'r', lines: [], text: '₹1,000.00 Cash', before: [], by, at: '', state: 'unknown', why: null, tries: 2 };
  const ended: EndedEntry = { ...ref, id: 'pay:r', kind: 'ended', requestId: 'r', text: '₹1,000.00 Cash', by, at: '', endedBy: { id: 'u-manager', name: 'Vikram Shah' }, endedAt: '' };
  // The disk holds this refusal; another one only this page knows.
  beforeEach(async () => {
    const { owed } = fakeFetch(() => 'network');
    owed.entries = [{ ...pay, state: 'refused' } as PaymentEntry];
    await loadOwed();
  });
  const asked: NewQrEntry = { ...ref, id: 'newqr:a', kind: 'newQr', amountMinor: 50000, whole: false, before: null, by, at: '', state: 'unknown', why: null };
  it.each<[string, ShownNotice, string]>([
    ['a stale QR', { kind: 'qr', entry: qr, notice: { kind: 'stale', live: { request, dueMinor: 215800, failure: 'Cannot reach the main PC.' } } }, 'Old QR ₹2,258.00 must not be paid · T7'],
    ['a claimed QR asking more than was due', { kind: 'qr', entry: qr, notice: { kind: 'claimedOver', request, dueMinor: 215800 } }, 'Return ₹100.00 once the bank shows it · T7'],
    ['a claim on a settled bill', { kind: 'qr', entry: qr, notice: { kind: 'settledClaim', request } }, 'Check the bank for ₹2,258.00 · T7 is settled'],
    ['a claimed QR cancelled', { kind: 'claimCancelled', entry: { ...qr, state: 'claimCancelled' } }, 'Did ₹2,258.00 come in? Check the bank · T7'],
    ['money to give back', { kind: 'return', entry: back }, 'Return ₹2,258.00 to the customer · T7'],
    ['a bill without a table', { kind: 'return', entry: { ...back, place: '' } }, 'Return ₹2,258.00 to the customer · bill ST/2026-27/00041'],
    ['a kept payment', { kind: 'payment', entry: pay }, '₹1,000.00 Cash may not be recorded · T7'],
    ['a kept payment refused', { kind: 'payment', entry: { ...pay, state: 'refused' } }, '₹1,000.00 Cash not recorded · T7'],
    ['a refusal the record could not note yet', { kind: 'payment', entry: { ...pay, id: 'pay:s', state: 'refused' } }, '₹1,000.00 Cash answer not noted yet · T7'],
    ['a stale QR nobody here may cancel', { kind: 'qr', entry: qr, notice: { kind: 'waiting', request, dueMinor: 215800 } }, 'Old QR ₹2,258.00 must not be paid · T7'],
    ['a kept payment whose hold was ended', { kind: 'ended', entry: ended }, '₹1,000.00 Cash: hold ended by Vikram Shah · T7'],
    ['a QR asked for that may have been made', { kind: 'newQr', entry: asked }, 'UPI QR ₹500.00 may have been made · T7'],
  ])('%s', (_name, shown, line) => {
    expect(shortText(shown)).toBe(line);
  });
});
