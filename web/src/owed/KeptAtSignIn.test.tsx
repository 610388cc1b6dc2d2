import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeOwed, keptPayment } from '../../test/owedFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import type { EndedEntry, PaymentEntry } from './entries';
import { KeptAtSignIn, keptAtSignOutText, ONLY_HERE_TEXT } from './KeptAtSignIn';
import { loadOwed, readOwedAgain, resetOwedForTests } from './record';

const priya = { id: 'u-cashier', name: 'Priya Nair' };
const kept = (requestId: string, fields: Partial<PaymentEntry> = {}) =>
  keptPayment(requestId, { billId: `b-${requestId}`, invoiceNumber: `ST/2026-27/${requestId}`, place: 'T7', ...fields });
const ended: EndedEntry = { ...kept('00050'), kind: 'ended', endedBy: { id: 'u-manager', name: 'Vikram Shah' }, endedAt: '' };

describe('the sign-in page names the money kept at this till', () => {
  it('each kept payment as the disk holds it, and that it is settled only at this till', async () => {
    resetOwedForTests();
    const owed = fakeOwed();
    fakeFetch(() => 'network', { owed });
    owed.entries.push(
      kept('00041'),
      kept('00042', { state: 'sending', tries: 0 }),
      kept('00043', { state: 'refused', why: 'Bill ST/2026-27/00043 is paid.', billClosed: true }),
      ended,
    );
    await loadOwed();
    render(<KeptAtSignIn />);
    const lines = (label: string) => screen.getByRole('list', { name: label }).textContent;
    await screen.findByRole('list', { name: 'Payments not known yet' });
    expect(lines('Payments not known yet')).toContain(
      'Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00042 (T7) was on its way to the main PC when this station stopped, and what the main PC answered was not noted. Sign in again to say whether it is sent again.',
    );
    expect(lines('Payments not recorded')).toBe('Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00043 (T7) was not recorded: Bill ST/2026-27/00043 is paid. Give the money back.');
    expect(lines('Payment holds ended')).toBe(
      'Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00050 (T7) was ended by Vikram Shah. What the bill holds now is shown when Priya Nair signs in here.',
    );
    expect(screen.getByText(ONLY_HERE_TEXT)).toBeTruthy();
  });

  it('a record read before that cannot be read now: said, beside what was last known; read again, the word goes', async () => {
    resetOwedForTests();
    const owed = fakeOwed();
    fakeFetch(() => 'network', { owed });
    owed.entries.push(kept('00044', { state: 'refused', why: 'Only 758.00 is left to pay.' }));
    await loadOwed();
    render(<KeptAtSignIn />);
    // Closed or not is not known here: both ways are said.
    expect(await screen.findByText(/Only 758\.00 is left to pay\. Give the money back, or take the payment again if the bill is still unpaid\.$/)).toBeTruthy();
    owed.unreadable = true;
    await act(() => readOwedAgain());
    expect(screen.getByRole('alert').textContent).toBe(
      "No money is taken at this station while it cannot read its record of money owed. The station's record of money still owed could not be read: it is not valid JSON.",
    );
    owed.unreadable = false;
    await act(() => readOwedAgain());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['nothing kept for her', [kept('00041', { by: { id: 'u-manager', name: 'Vikram Shah' } })], null],
    ['one payment', [kept('00041')], 'Kept at this till for Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00041 (T7). It is settled only when Priya Nair signs in at this till again: another till does not know of it and would take that money again.'],
    [
      'a payment and an ended hold',
      [kept('00041'), ended],
      'Kept at this till for Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00041 (T7); ₹1,000.00 Cash for bill ST/2026-27/00050 (T7). They are settled only when Priya Nair signs in at this till again: another till does not know of them and would take that money again.',
    ],
  ])('a sign-out says the money it leaves kept here: %s', (_name, entries, text) => {
    expect(keptAtSignOutText(priya, entries)).toBe(text);
  });
});
