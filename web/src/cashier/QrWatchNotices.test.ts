import { describe, expect, it } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import type { WatchEntry } from './QrWatchProvider';
import { watchLine } from './QrWatchNotices';

describe('the folded line of a watched QR', () => {
  const request = upiRequest({ amountMinor: 225800, place: 'T7', invoiceNumber: 'ST/2026-27/00041' });
  it.each<[string, WatchEntry, string]>([
    ['a stale QR', { kind: 'stale', live: { request, dueMinor: 215800, failure: 'Cannot reach the main PC.' } }, 'Old QR ₹2,258.00 must not be paid · T7'],
    ['a claimed QR asking more than was due', { kind: 'claimedOver', request, dueMinor: 215800 }, 'Return ₹100.00 once the bank shows it · T7'],
    ['a claim on a settled bill', { kind: 'settledClaim', request }, 'Check the bank for ₹2,258.00 · T7 is settled'],
    ['money to give back', { kind: 'returnDue', request }, 'Return ₹2,258.00 to the customer · T7'],
    ['a bill without a table', { kind: 'returnDue', request: { ...request, place: '' } }, 'Return ₹2,258.00 to the customer · bill ST/2026-27/00041'],
  ])('%s', (_name, entry, line) => {
    expect(watchLine(entry)).toBe(line);
  });
});
