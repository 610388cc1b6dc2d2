import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { expect, it, vi } from 'vitest';
import type { Bill } from '../api/contract/bills';
import { ALL_BILL_RIGHTS, bill, checkoutWrapper, config, payment } from '../../test/billFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { PaymentForm } from './PaymentForm';

const screenBill: { show: (b: Bill) => void } = { show: () => undefined };

function Form() {
  const [shown, setShown] = useState(() => bill());
  useEffect(() => {
    screenBill.show = setShown;
  }, []);
  const none = vi.fn();
  return (
    <PaymentForm
      bill={shown}
      config={config()}
      creditAllowed={false}
      customerId={null}
      riderAllowed={false}
      preferred={null}
      upiQr={false}
      gateways={[]}
      estimate={null}
      discountSlot={null}
      onPaid={none}
      onVoided={none}
      onItemsReopened={none}
      onPrint={none}
      onPrintKot={none}
      onUpiChange={none}
      onUpiPaid={none}
      onAdjusted={none}
    />
  );
}

it('a lost payment whose bill changed meanwhile keeps its requestId and lines: its repeat is the same request', async () => {
  let fail: () => void = () => undefined;
  let posts = 0;
  const fetched = fakeFetch((call) => {
    if (call.method !== 'POST') return { body: bill() };
    posts += 1;
    if (posts === 1) return new Promise((resolve) => (fail = () => resolve({ status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } })));
    return { body: bill({ paidMinor: 20000, dueMinor: 22000, payments: [payment('Card', 10000), payment('Cash', 10000)] }) };
  });
  const { container } = render(<Form />, { wrapper: checkoutWrapper(ALL_BILL_RIGHTS) });
  fireEvent.change(await screen.findByLabelText('Amount'), { target: { value: '100' } });
  fireEvent.click(screen.getByRole('button', { name: /^Pay ₹/ }));
  await waitFor(() => expect(posts).toBe(1));
  // Another till's ₹100 by card is drawn before the failure lands.
  const drawn = new MutationObserver(() => {
    if (!container.textContent?.includes('₹320.00')) return;
    drawn.disconnect();
    fail();
  });
  drawn.observe(container, { subtree: true, childList: true, characterData: true });
  screenBill.show(bill({ paidMinor: 10000, dueMinor: 32000, payments: [payment('Card', 10000)] }));
  // No new payment while this one's outcome is unknown.
  await waitFor(() => expect((screen.getByRole('button', { name: /^Pay ₹/ }) as HTMLButtonElement).disabled).toBe(true));
  await waitFor(() => expect(posts).toBe(2), { timeout: 3000 });
  const [first, again] = fetched.writes().map((c) => c.body);
  expect(again).toEqual(first);
  expect(first).toMatchObject({ payments: [{ methodId: 'pm-cash', amountMinor: 10000 }] });
  await waitFor(() => expect((screen.getByRole('button', { name: /^Pay ₹/ }) as HTMLButtonElement).disabled).toBe(false));
});

it('the same lines pressed again after a refusal repeat its requestId; other lines get a new one', async () => {
  const fetched = fakeFetch((call) => (call.method === 'POST' ? { status: 409, body: { error: { code: 'NO_OPEN_SHIFT', message: 'Open your shift first.' } } } : { body: bill() }));
  render(<Form />, { wrapper: checkoutWrapper(ALL_BILL_RIGHTS) });
  const amount = await screen.findByLabelText('Amount');
  const press = async (value: string, count: number) => {
    fireEvent.change(amount, { target: { value } });
    fireEvent.click(screen.getByRole('button', { name: /^Pay ₹/ }));
    await waitFor(() => expect(fetched.writes()).toHaveLength(count));
    await screen.findByText('Open your shift first.');
  };
  await press('100', 1);
  await press('100', 2);
  await press('200', 3);
  const ids = fetched.writes().map((c) => (c.body as { requestId: string }).requestId);
  expect(ids[1]).toBe(ids[0]);
  expect(ids[2]).not.toBe(ids[0]);
});

it('Pay names what a press sends: the amount typed, the whole due when none is, no amount when it cannot be read', async () => {
  fakeFetch(() => ({ body: bill() }));
  render(<Form />, { wrapper: checkoutWrapper(ALL_BILL_RIGHTS) });
  const amount = await screen.findByLabelText('Amount');
  const named = () => screen.getByRole('button', { name: /^Pay/ }).textContent;
  expect(named()).toBe('Pay ₹420.00');
  for (const [typed, name] of [
    ['100', 'Pay ₹100.00'],
    ['abc', 'Pay'],
    ['', 'Pay ₹420.00'],
  ]) {
    fireEvent.change(amount, { target: { value: typed } });
    expect(named()).toBe(name);
  }
});
