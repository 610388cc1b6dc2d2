import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { bill, payment } from '../../test/billFixtures';
import { fakeOwed, keptPayment, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch, withSession } from '../../test/orderFixtures';
import type { EndedEntry, PaymentEntry } from '../owed/entries';
import { billShowsText, CLOSED_BILL_SINCE_TODO, CLOSED_BILL_TODO, endedAtSignInText, endedText } from '../owed/holdEnded';
import { loadOwed, owedEntry, resetOwedForTests } from '../owed/record';
import { LostPaymentBox } from './LostPaymentBox';

const priya = { id: 'u-cashier', name: 'Priya Nair' };
const kept = keptPayment('req-1');
const atMainPc = bill({ totalMinor: 225800, paidMinor: 100000, dueMinor: 125800, payments: [payment('Cash', 100000)] });

/** The main PC answers the bill, or fails to. */
function mainPc(owed: FakeOwed, read: 'ok' | 'network' = 'ok') {
  return fakeFetch((call) => {
    if (call.method === 'GET' && call.path === '/api/v1/bills/b1') return read === 'ok' ? { body: atMainPc } : 'network';
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
  }, { owed });
}

function box(permissions: string[]) {
  const Session = withSession(permissions);
  return render(
    <Session>
      <LostPaymentBox billId="b1" />
    </Session>,
  );
}

describe('ending the hold of another person’s kept payment', () => {
  let owed: FakeOwed;
  beforeEach(() => {
    resetOwedForTests();
    owed = fakeOwed();
    owed.entries.push(kept);
  });

  it('a manager sees the bill as the main PC holds it, ends the hold, and nothing is sent', async () => {
    const pc = mainPc(owed);
    await loadOwed();
    box(['bills.settle', 'bills.refund']);
    fireEvent.click(await screen.findByRole('button', { name: 'End this hold' }));
    const rows = await screen.findAllByRole('row');
    expect(rows.map((r) => r.textContent)).toEqual(['Cash₹1,000.00', 'Total₹2,258.00', 'Due₹1,258.00']);
    fireEvent.click(screen.getAllByRole('button', { name: 'End this hold' }).at(-1)!);
    await waitFor(() => expect(owed.entries).toMatchObject([{ id: kept.id, kind: 'ended', by: priya, endedBy: { id: 'u1', name: 'Priya' } }]));
    // No copy of the bill is kept: the presser is told what it holds when told.
    expect(owed.entries[0]).not.toHaveProperty('billShows');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.queryByRole('alert')).toBeNull();
    expect(pc.writes()).toEqual([]);
  });

  it('whoever lacks a manager’s right is told who may, and has no button', async () => {
    mainPc(owed);
    await loadOwed();
    box(['bills.settle']);
    await screen.findByText(`An owner or a manager can end this hold after looking at the bill's payments ("End this hold").`);
    expect(screen.queryByRole('button', { name: 'End this hold' })).toBeNull();
  });

  it('a bill that cannot be read cannot be ended; read again, it can', async () => {
    let read: 'ok' | 'network' = 'network';
    fakeFetch((call) => (call.path === '/api/v1/bills/b1' ? (read === 'ok' ? { body: atMainPc } : 'network') : { status: 404, body: {} }), { owed });
    await loadOwed();
    box(['bills.refund']);
    fireEvent.click(await screen.findByRole('button', { name: 'End this hold' }));
    await screen.findByText(/^The bill could not be read: /);
    expect(screen.getAllByRole('button', { name: 'End this hold' }).at(-1)).toHaveProperty('disabled', true);
    read = 'ok';
    fireEvent.click(screen.getByRole('button', { name: 'Read the bill again' }));
    await screen.findByRole('table');
    expect(screen.getAllByRole('button', { name: 'End this hold' }).at(-1)).toHaveProperty('disabled', false);
  });

  it('an end that cannot be written says why and leaves the payment holding its bill', async () => {
    mainPc(owed);
    await loadOwed();
    box(['bills.refund']);
    fireEvent.click(await screen.findByRole('button', { name: 'End this hold' }));
    await screen.findByRole('table');
    owed.failWrites = true;
    fireEvent.click(screen.getAllByRole('button', { name: 'End this hold' }).at(-1)!);
    await screen.findByText(/No space left on device/);
    await waitFor(() => expect(owedEntry(kept.id)?.kind).toBe('payment'));
    expect(owed.entries).toEqual([kept]);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('a refusal kept for its presser, in the box of the bill’s checkout', () => {
  it('is said with its Seen; the box closing leaves it kept, and only Seen ends it', async () => {
    resetOwedForTests();
    const owed = fakeOwed();
    const refused: PaymentEntry = { ...kept, by: { id: 'u1', name: 'Priya' }, state: 'refused', why: 'Only ₹758.00 is left to pay.' };
    owed.entries.push(refused);
    mainPc(owed);
    await loadOwed();
    const first = box(['bills.settle']);
    await screen.findByText('₹1,000.00 Cash for bill ST/2026-27/00041 (T4) was not recorded: Only ₹758.00 is left to pay. Give the money back or take the payment again.');
    first.unmount();
    expect(owed.entries).toEqual([refused]);
    box(['bills.settle']);
    fireEvent.click(await screen.findByRole('button', { name: 'Seen' }));
    await waitFor(() => expect(owed.entries).toEqual([]));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('what the presser is told', () => {
  const earlier = { ...payment('Cash', 100000), id: 'p-earlier' };
  it.each([
    ['recorded, part due', atMainPc, [], '₹1,000.00 Cash; ₹1,258.00 due.', ''],
    ['nothing recorded', bill({ totalMinor: 225800, dueMinor: 225800 }), [], 'no payments; ₹2,258.00 due.', ''],
    // A bill that takes no more payments: what to do is said, naming no amount but the bill's.
    ['paid elsewhere', bill({ status: 'paid', dueMinor: 0, payments: [payment('Cash', 225800)] }), [], '₹2,258.00 Cash; paid.', ` ${CLOSED_BILL_TODO}`],
    ['settled elsewhere, one refunded', bill({ status: 'partially_refunded', dueMinor: 0, payments: [payment('Card', 42000), { ...payment('Card', 2000), id: 'r1', kind: 'refund' as const }] }), [], '₹420.00 Card, a refund of ₹20.00 Card; partially refunded.', ` ${CLOSED_BILL_TODO}`],
    // What was on the bill at the press cannot be the pressed payment, even of the same amount and method: summed apart.
    ['paid elsewhere, the same cash there before the press', bill({ status: 'paid', dueMinor: 0, payments: [earlier, payment('Cash', 125800)] }), ['p-earlier'], '₹1,258.00 Cash since your press, besides ₹1,000.00 paid before it; paid.', ` ${CLOSED_BILL_SINCE_TODO}`],
    ['nothing since the press, part due', bill({ totalMinor: 225800, dueMinor: 125800, payments: [earlier] }), ['p-earlier'], 'no payments since your press, besides ₹1,000.00 paid before it; ₹1,258.00 due.', ''],
  ])('%s', (_name, shown, before, text, todo) => {
    expect(billShowsText(shown, before)).toBe(text);
    const ended: EndedEntry = { ...kept, kind: 'ended', endedBy: { id: 'u-manager', name: 'Vikram Shah' }, endedAt: '', before };
    expect(endedText(ended, shown)).toBe(`₹1,000.00 Cash for bill ST/2026-27/00041 (T4) was ended by Vikram Shah; the bill shows now: ${text}${todo}`);
    expect(endedAtSignInText(ended)).toBe(
      'Priya Nair: ₹1,000.00 Cash for bill ST/2026-27/00041 (T4) was ended by Vikram Shah. What the bill holds now is shown when Priya Nair signs in here.',
    );
  });
});
