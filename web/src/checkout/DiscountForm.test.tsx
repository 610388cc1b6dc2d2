import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Bill } from '../api/contract/bills';
import { bill, checkoutWrapper } from '../../test/billFixtures';
import { fakeFetch, type FakeCall } from '../../test/orderFixtures';
import { DiscountForm } from './DiscountForm';

const ESTIMATE = { estimateMinor: 2000, rates: ['Food 5%'] };
const approvalNeeded = { status: 403, body: { error: { code: 'APPROVAL_REQUIRED', message: 'A manager needs to approve this (bills.discount_large).' } } };

function show(b: Bill, reply: (call: FakeCall) => { status?: number; body?: unknown }, { permissions = ['bills.settle', 'bills.discount'], estimate = ESTIMATE as typeof ESTIMATE | null } = {}) {
  const server = fakeFetch(reply);
  const onAdjusted = vi.fn();
  render(<DiscountForm bill={b} estimate={estimate} limitPercent={10} onAdjusted={onAdjusted} />, { wrapper: checkoutWrapper(permissions) });
  const adjusts = () => server.calls.filter((c) => c.path === '/api/v1/bills/b1/adjust').map((c) => c.body);
  return { server, onAdjusted, adjusts };
}
const mode = (name: string) => fireEvent.click(screen.getByRole('radio', { name }));
const apply = () => screen.getByRole('button', { name: /^(Apply|Remove the discount|Working it out…)$/ });

describe('discount and service charge', () => {
  it('sends 12.5 % as 1250 basis points and refuses 0, 100.5 and words in the page', async () => {
    const { adjusts, onAdjusted } = show(bill(), () => ({ body: bill({ discountMinor: 5000, dueMinor: 37000 }) }));
    mode('Discount %');
    const value = screen.getByLabelText(/^Discount \(%\)/);
    for (const text of ['0', '100.5', 'ten']) {
      fireEvent.change(value, { target: { value: text } });
      fireEvent.click(apply());
      expect(await screen.findByText('Enter a valid discount.')).toBeTruthy();
    }
    expect(adjusts()).toEqual([]);
    fireEvent.change(value, { target: { value: '12.5' } });
    await act(async () => fireEvent.click(apply()));
    await screen.findByText('Discount of ₹50.00 applied.');
    expect(adjusts()).toEqual([{ discount: { kind: 'percent', value: 1250, reason: 'Discount given' }, serviceCharge: false }]);
    expect(onAdjusted).toHaveBeenCalledTimes(1);
    // The percent just applied shows as its amount.
    expect(screen.getByRole('radio', { name: 'Discount ₹' }).getAttribute('aria-checked')).toBe('true');
  });

  it('above the limit it asks a manager, then sends the approval with the same discount', async () => {
    const replies = [approvalNeeded, { body: { approvalToken: 'tok-9' } }, { body: bill({ discountMinor: 6300 }) }];
    const { server } = show(bill(), () => replies.shift()!);
    mode('Discount %');
    fireEvent.change(screen.getByLabelText(/^Discount \(%\)/), { target: { value: '15' } });
    fireEvent.change(screen.getByLabelText('Reason (optional)'), { target: { value: 'Regular guest' } });
    await act(async () => fireEvent.click(apply()));
    await screen.findByText('A manager needs to approve this (bills.discount_large).');
    expect(apply().hasAttribute('disabled')).toBe(true);
    fireEvent.change(screen.getByLabelText(/Manager username/), { target: { value: 'vikram' } });
    fireEvent.change(screen.getByLabelText(/Manager PIN/), { target: { value: '24680' } });
    await act(async () => fireEvent.click(apply()));
    await screen.findByText('Discount of ₹63.00 applied.');
    expect(screen.queryByLabelText(/Manager PIN/)).toBeNull();
    const [, approval, second] = server.calls.map((c) => c.body);
    expect(approval).toEqual({ permission: 'bills.discount_large', approverUsername: 'vikram', pin: '24680', reason: 'Regular guest' });
    expect(second).toEqual({ discount: { kind: 'percent', value: 1500, reason: 'Regular guest' }, approvalToken: 'tok-9', serviceCharge: false });
  });

  it('a new value drops the manager request', async () => {
    show(bill(), () => approvalNeeded);
    mode('Discount ₹');
    fireEvent.change(screen.getByLabelText(/^Discount amount/), { target: { value: '100' } });
    await act(async () => fireEvent.click(apply()));
    await screen.findByLabelText(/Manager PIN/);
    fireEvent.change(screen.getByLabelText(/^Discount amount/), { target: { value: '40' } });
    expect(screen.queryByLabelText(/Manager PIN/)).toBeNull();
  });

  it('removing a voucher sends neither a discount nor a code', async () => {
    const { adjusts } = show(bill({ voucherCode: 'FLAT100', discountMinor: 10000 }), () => ({ body: bill() }));
    expect(screen.getByRole('radio', { name: 'Voucher' }).getAttribute('aria-checked')).toBe('true');
    mode('No discount');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove the discount' })));
    await screen.findByText('Amount due ₹420.00.');
    expect(adjusts()).toEqual([{ serviceCharge: false }]);
  });

  it('the service box alone enables Apply and repeats the bill’s discount as an amount', async () => {
    const { adjusts } = show(bill({ discountMinor: 5000, discountReason: 'Birthday' }), () => ({ body: bill({ discountMinor: 5000, serviceChargeMinor: 2000 }) }));
    expect(apply().hasAttribute('disabled')).toBe(true);
    const box = screen.getByRole('checkbox');
    expect(box.closest('label')!.textContent).toBe('Add service charge · about ₹20.00 + GST (Food 5%)Optional: add it only if the customer agrees.');
    fireEvent.click(box);
    await act(async () => fireEvent.click(apply()));
    await waitFor(() => expect(adjusts()).toHaveLength(1));
    expect(adjusts()[0]).toEqual({ discount: { kind: 'amount', value: 5000, reason: 'Birthday' }, serviceCharge: true });
  });

  it('turns a typed voucher to capitals and sends it alone', async () => {
    const { adjusts } = show(bill(), () => ({ body: bill({ voucherCode: 'WELCOME10', discountMinor: 4000 }) }), { estimate: null });
    expect(screen.queryByRole('checkbox')).toBeNull();
    mode('Voucher');
    const code = screen.getByLabelText(/^Voucher code/) as HTMLInputElement;
    fireEvent.change(code, { target: { value: 'welcome10' } });
    expect(code.value).toBe('WELCOME10');
    await act(async () => fireEvent.click(apply()));
    await waitFor(() => expect(adjusts()).toHaveLength(1));
    expect(adjusts()[0]).toEqual({ voucherCode: 'WELCOME10', serviceCharge: false });
  });

  it('a user without discount rights sees only "No discount" and "Voucher"', () => {
    show(bill(), () => ({ body: bill() }), { permissions: ['bills.settle'] });
    const group = screen.getByRole('radiogroup', { name: 'Discount' });
    expect(within(group).getAllByRole('radio').map((r) => r.textContent?.trim())).toEqual(['No discount', 'Voucher']);
  });

  it('an adjust whose answer was lost: the bill read back shows it, so it ends as applied with no failure', async () => {
    const discounted = bill({ discountMinor: 10500, discountReason: 'Regular guest', dueMinor: 31500 });
    const { adjusts, onAdjusted } = show(bill(), (call) =>
      call.method === 'POST' ? { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } } : { body: discounted },
    );
    mode('Discount ₹');
    fireEvent.change(screen.getByLabelText(/^Discount amount/), { target: { value: '105' } });
    fireEvent.change(screen.getByLabelText('Reason (optional)'), { target: { value: 'Regular guest' } });
    await act(async () => fireEvent.click(apply()));
    await screen.findByText('Discount of ₹105.00 applied.');
    expect(screen.queryByText('Cannot reach the main PC.')).toBeNull();
    expect(adjusts()).toHaveLength(1);
    expect(onAdjusted).toHaveBeenCalledWith(discounted);
  });

  it('a lost adjust whose read-back failed too ends its failure when the bill shown holds it', async () => {
    const fetched = fakeFetch(() => ({ status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } }));
    const onAdjusted = vi.fn();
    const { rerender } = render(<DiscountForm bill={bill()} estimate={null} limitPercent={10} onAdjusted={onAdjusted} />, { wrapper: checkoutWrapper(['bills.settle', 'bills.discount']) });
    mode('Discount ₹');
    fireEvent.change(screen.getByLabelText(/^Discount amount/), { target: { value: '105' } });
    await act(async () => fireEvent.click(apply()));
    // It may have been applied: said so, never the relay's failure alone.
    await screen.findByText('No answer came back: the bill may have been changed. Look at the bill before you apply it again.');
    expect(fetched.writes()).toHaveLength(1);
    // The checkout's next load of the bill.
    rerender(<DiscountForm bill={bill({ discountMinor: 10500, discountReason: 'Discount given', dueMinor: 31500 })} estimate={null} limitPercent={10} onAdjusted={onAdjusted} />);
    await screen.findByText('Discount of ₹105.00 applied.');
    expect(screen.queryByText(/No answer came back/)).toBeNull();
  });
});
