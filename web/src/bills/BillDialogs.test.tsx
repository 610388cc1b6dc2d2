import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { bill, checkoutWrapper, config, method, payment } from '../../test/billFixtures';
import { fakeFetch, type FakeCall } from '../../test/orderFixtures';
import { waitForValue } from '../../test/waits';
import { FeedbackDialog } from './FeedbackDialog';
import { RefundDialog } from './RefundDialog';
import { TipDialog } from './TipDialog';
import { WhatsAppBillDialog } from './WhatsAppBill';

type Reply = { status?: number; body?: unknown };
const writes = (server: { calls: FakeCall[] }) => server.calls.filter((c) => c.method === 'POST');

describe('tip', () => {
  it.each([
    ['the list has the first choice', [method('pm-cash', 'Cash', 'cash'), method('pm-card', 'Card', 'card')], false],
    ['the first choice is not in the list', [method('cash-1', 'Cash', 'cash')], true],
    ['only credit methods', [method('pm-credit', 'Credit', 'other', { isCredit: true })], true],
  ])('"Save tip" when %s', async (_name, methods, blocked) => {
    fakeFetch(() => ({ body: config({ paymentMethods: methods }) }));
    render(<TipDialog bill={bill()} onClose={() => undefined} onSaved={() => undefined} />, { wrapper: checkoutWrapper([]) });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save tip' }).hasAttribute('disabled')).toBe(blocked));
  });

  it('without a method list nothing can be saved; a tip of 0 is refused', async () => {
    const failing = fakeFetch(() => ({ status: 500, body: { error: { code: 'X', message: 'Down.' } } }));
    const view = render(<TipDialog bill={bill()} onClose={() => undefined} onSaved={() => undefined} />, { wrapper: checkoutWrapper([]) });
    await waitFor(() => expect(failing.calls).toHaveLength(1));
    expect(screen.getByRole('button', { name: 'Save tip' }).hasAttribute('disabled')).toBe(true);
    view.unmount();

    const onSaved = vi.fn();
    const server = fakeFetch((call) => (call.method === 'GET' ? { body: call.path === '/api/v1/bills/b1' ? bill() : config() } : { status: 204 }));
    render(<TipDialog bill={bill()} onClose={() => undefined} onSaved={onSaved} />, { wrapper: checkoutWrapper([]) });
    const save = screen.getByRole('button', { name: 'Save tip' });
    await waitFor(() => expect(save.hasAttribute('disabled')).toBe(false));
    fireEvent.change(screen.getByLabelText(/^Tip \(₹\)/), { target: { value: '0' } });
    fireEvent.click(save);
    expect(await screen.findByText('Enter the tip amount.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText(/^Tip \(₹\)/), { target: { value: '50' } });
    await act(async () => fireEvent.click(save));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(writes(server)[0]).toMatchObject({ path: '/api/v1/bills/b1/tips', body: { amountMinor: 5000, methodId: 'pm-cash' } });
  });
});

describe('refund', () => {
  const paid = bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, payments: [payment('Card', 42000)] });
  function open(permissions: string[], current: unknown = undefined, look: () => Reply = () => ({ body: paid })) {
    const onRefunded = vi.fn();
    const refunded = { body: { ...paid, status: 'partially_refunded', refundedMinor: 10000 } };
    const replies: Reply[] = permissions.includes('bills.refund') ? [refunded] : [{ body: { approvalToken: 'tok-r' } }, refunded];
    const server = fakeFetch((call) => (call.method === 'GET' ? (call.path === '/api/v1/bills/b1' ? look() : { body: config() }) : replies.shift()!));
    const shift = current === undefined ? {} : { current: current as never };
    render(<RefundDialog bill={paid} refundable={42000} onClose={() => undefined} onRefunded={onRefunded} />, { wrapper: checkoutWrapper(permissions, shift) });
    return { server, onRefunded };
  }

  it('starts with the refundable amount and the method first paid with; refuses more in the page', async () => {
    const { server } = open(['bills.refund']);
    expect((screen.getByLabelText(/^Amount/) as HTMLInputElement).value).toBe('420.00');
    await waitFor(() => expect((screen.getByLabelText(/^Refund by/) as HTMLSelectElement).value).toBe('pm-card'));
    expect(screen.queryByLabelText(/Manager PIN/)).toBeNull();
    fireEvent.change(screen.getByLabelText(/^Amount/), { target: { value: '420.01' } });
    fireEvent.change(screen.getByLabelText(/^Reason/), { target: { value: 'Cold food' } });
    fireEvent.click(screen.getByRole('button', { name: 'Refund' }));
    expect(await screen.findByText('Enter an amount up to ₹420.00.')).toBeTruthy();
    expect(writes(server)).toEqual([]);
  });

  it('asks a manager for bills.refund when the user lacks it, and warns without a shift', async () => {
    const { server, onRefunded } = open(['bills.settle'], { shift: null });
    expect(screen.getByText('Open your shift first — refunds come out of your cash drawer.')).toBeTruthy();
    await waitFor(() => expect((screen.getByLabelText(/^Refund by/) as HTMLSelectElement).value).toBe('pm-card'));
    fireEvent.change(screen.getByLabelText(/^Amount/), { target: { value: '100' } });
    fireEvent.change(screen.getByLabelText(/^Reason/), { target: { value: 'Cold food' } });
    const refund = screen.getByRole('button', { name: 'Refund' });
    expect(refund.hasAttribute('disabled')).toBe(true);
    fireEvent.change(screen.getByLabelText(/Manager username/), { target: { value: 'vikram' } });
    fireEvent.change(screen.getByLabelText(/Manager PIN/), { target: { value: '24680' } });
    await act(async () => fireEvent.click(refund));
    await waitFor(() => expect(onRefunded).toHaveBeenCalled());
    expect(writes(server).map((c) => c.body)).toEqual([
      { permission: 'bills.refund', approverUsername: 'vikram', pin: '24680', reason: 'Cold food' },
      { methodId: 'pm-card', amountMinor: 10000, reason: 'Cold food', approvalToken: 'tok-r' },
    ]);
  });

  it('sends nothing when the bill cannot be read at the press, and sends once when tried again', async () => {
    let down = true;
    const { server, onRefunded } = open(['bills.refund'], undefined, () => (down ? { status: 500, body: { error: { code: 'INTERNAL', message: 'The main PC failed.' } } } : { body: paid }));
    await waitFor(() => expect((screen.getByLabelText(/^Refund by/) as HTMLSelectElement).value).toBe('pm-card'));
    fireEvent.change(screen.getByLabelText(/^Reason/), { target: { value: 'Cold food' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refund' })));
    const note = await screen.findByRole('alert');
    expect(note.textContent).toContain('Nothing was sent: this station could not read the current state from the main PC. The main PC failed.');
    expect(writes(server)).toEqual([]);
    down = false;
    server.calls.length = 0;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
    await waitFor(() => expect(onRefunded).toHaveBeenCalled());
    expect(writes(server)).toHaveLength(1);
    expect(server.calls.findIndex((c) => c.path === '/api/v1/bills/b1')).toBeLessThan(server.calls.findIndex((c) => c.method === 'POST'));
  });
});

describe('feedback', () => {
  it('needs a rating, then sends it with the comment', async () => {
    const onSaved = vi.fn();
    const server = fakeFetch(() => ({ status: 204 }));
    render(<FeedbackDialog bill={bill()} onClose={() => undefined} onSaved={onSaved} />);
    fireEvent.click(screen.getByRole('button', { name: 'Save feedback' }));
    expect(await screen.findByText('Choose 1 to 5 stars.')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: '4 stars' }));
    expect(screen.getByRole('radio', { name: '1 star' }).className).toContain('star--on');
    expect(screen.getByRole('radio', { name: '5 stars' }).className).not.toContain('star--on');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save feedback' })));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(writes(server)[0].body).toEqual({ billId: 'b1', rating: 4, comment: '' });
  });
});

describe('WhatsApp bill', () => {
  const messages = [
    { id: 'wa-1', phone: '98450 12345', status: 'delivered', statusText: 'Delivered.', errorCode: null },
    { id: 'wa-2', phone: '12345', status: 'failed', statusText: 'Not on WhatsApp.', errorCode: '131026' },
    { id: 'wa-3', phone: '99000 11223', status: 'failed', statusText: 'Stopped.', errorCode: '131050' },
  ];

  it('offers "Try again" except for 131050, "Send again" for delivered ones, and stops reloading when closed', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    try {
      const server = fakeFetch((call) => (call.method === 'GET' ? { body: messages } : { status: 204 }));
      const view = render(<WhatsAppBillDialog bill={bill({ customerPhone: '98450 12345' })} onClose={() => undefined} />);
      const list = await screen.findByRole('list', { name: 'Messages for this bill' });
      expect(list.querySelectorAll('li')).toHaveLength(3);
      expect(screen.getAllByRole('button', { name: 'Try again' })).toHaveLength(1);
      expect(screen.getAllByRole('button', { name: 'Send again' })).toHaveLength(1);
      expect((screen.getByLabelText("Customer's WhatsApp number") as HTMLInputElement).value).toBe('98450 12345');
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
      await waitForValue(() => expect(writes(server)).toHaveLength(1));
      expect(writes(server)[0].path).toBe('/api/v1/whatsapp/messages/wa-2/retry');
      await act(async () => void vi.advanceTimersByTime(5000));
      const loads = server.calls.filter((c) => c.method === 'GET').length;
      view.unmount();
      await act(async () => void vi.advanceTimersByTime(20000));
      expect(server.calls.filter((c) => c.method === 'GET').length).toBe(loads);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a blank number is refused; a number is sent trimmed with resend false', async () => {
    const server = fakeFetch((call) => (call.method === 'GET' ? { body: [] } : { status: 204 }));
    render(<WhatsAppBillDialog bill={bill()} onClose={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Send bill' }));
    expect(await screen.findByText("Enter the customer's WhatsApp number.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Customer's WhatsApp number"), { target: { value: ' 98450 12345 ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Send bill' })));
    await waitFor(() => expect(writes(server)).toHaveLength(1));
    expect(writes(server)[0].body).toEqual({ phone: '98450 12345', resend: false });
  });
});
