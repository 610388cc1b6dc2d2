import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DeliveryDetails, HandSetRules } from '../api/contract/deliveryFee';
import { envelope, fakeServer } from '../../test/fakeServer';
import { withSession } from '../../test/orderFixtures';
import { ChangeDeliveryChargeDialog } from './ChangeDeliveryChargeDialog';
import { chargeProblem } from './chargeRules';
import { DeliveryBar } from './DeliveryBar';
import { DeliveryFacts } from './DeliveryFacts';
import { DirectionsLink } from './DirectionsLink';
import { RiderCashPanel } from './RiderCashPanel';

afterEach(() => vi.unstubAllGlobals());

const RULES: HandSetRules = { distanceRule: true, allowed: true, needsApproval: true, approvalPermission: 'delivery.fee_override', maxFeeMinor: 30_000 };
const DETAILS: DeliveryDetails = { feeMinor: 4000, byDistance: true, distanceText: '3.2 km', ruleLabel: 'Distance slabs', discountMinor: 0, ruleFeeMinor: 4000, changes: [], directionsUrl: '' };

describe('DirectionsLink', () => {
  it.each(['https://maps.example/route?to=HSR', 'http://maps.example/x'])('opens %s in a new window without the referrer', (url) => {
    render(<DirectionsLink url={url} />);
    const link = screen.getByRole('link', { name: 'Directions' });
    expect(link.getAttribute('href')).toBe(url);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
  });

  it.each(['javascript:alert(1)', 'data:text/html,<b>x</b>', 'file:///etc/passwd', '/relative/path', 'not a url'])('shows %s as text only', (url) => {
    const { container } = render(<DirectionsLink url={url} />);
    expect(screen.queryByRole('link')).toBeNull();
    expect(container.textContent).toContain(url);
  });
});

describe('the delivery charge', () => {
  const approval = { username: 'vikram', pin: '24680' };
  it.each([
    ['3o', 'Late night', 'Enter the delivery charge, for example 30.00 (0 for a free delivery).'],
    ['300.01', 'Late night', 'That charge is too large.'],
    ['₹ 40', 'Late night', 'That is the charge already.'],
    ['1,000', 'Late night', 'That charge is too large.'],
    ['25', ' ab ', 'Enter a reason (at least 3 letters).'],
    ['0', 'Free for a regular', null],
  ])('“%s” with the reason “%s” gives %s', (typed, reason, problem) => {
    expect(chargeProblem(typed, reason, 4000, RULES, approval)).toBe(problem);
  });

  it('asks for the approval last and reads 1,000 as one thousand', () => {
    expect(chargeProblem('25', 'Regular', 4000, RULES, { username: 'vikram', pin: '' })).toBe('A manager needs to approve this.');
    expect(chargeProblem('1,000', 'Regular', 100_000, { ...RULES, maxFeeMinor: 200_000 }, null)).toBe('That is the charge already.');
  });

  it('hides the problem until a reason is typed; no answer to the change nor to its repeat: a press sends the same request', async () => {
    let fail = true;
    const server = fakeServer({
      'POST /api/v1/auth/approvals': () => ({ body: { approvalToken: 'ok-1' } }),
      'POST /api/v1/delivery-fee/override/ord-7': () => (fail ? { status: 0 } : { body: {} }),
      'GET /api/v1/delivery-fee/orders/ord-7': () => ({ body: { details: { ...DETAILS, feeMinor: 2500 } } }),
    });
    const onDone = vi.fn(async () => undefined);
    render(<ChangeDeliveryChargeDialog order={{ id: 'ord-7', version: 4, orderNumber: 1012 }} current={4000} rules={RULES} onClose={() => undefined} onDone={onDone} />, {
      wrapper: withSession(['bills.settle']),
    });
    const save = screen.getByRole('button', { name: 'Change charge' });
    expect(save).toHaveProperty('disabled', true);
    expect(screen.queryByText('That is the charge already.')).toBeNull();
    fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Regular customer' } });
    expect(screen.getByText('That is the charge already.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText(/New delivery charge/), { target: { value: '25' } });
    expect(screen.getAllByText('A manager needs to approve this.')).toHaveLength(2);
    fireEvent.change(screen.getByLabelText(/Manager username/), { target: { value: 'vikram' } });
    fireEvent.change(screen.getByLabelText(/Manager PIN/), { target: { value: '24680' } });
    await act(async () => fireEvent.click(save));
    expect(
      await screen.findByText(
        'No answer came back, also when the same request was sent again: it is not known whether the charge was changed. Pressing again unchanged sends this same request; the main PC cannot do it twice.',
        undefined,
        { timeout: 3000 },
      ),
    ).toBeTruthy();
    fail = false;
    await act(async () => fireEvent.click(save));
    const sent = server.calls.filter((c) => c.path.startsWith('/api/v1/delivery-fee/override')).map((c) => c.body as Record<string, unknown>);
    expect(sent).toHaveLength(3);
    for (const body of sent.slice(1)) expect(body).toEqual({ expectedVersion: 4, requestId: sent[0].requestId, newFeeMinor: 2500, reason: 'Regular customer', approvalToken: 'ok-1' });
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('a change whose answer was lost goes again with the same request, and its answer ends it as done', async () => {
    let sends = 0;
    const server = fakeServer({
      'POST /api/v1/delivery-fee/override/ord-7': () =>
        ++sends === 1 ? { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } } : { body: {} },
      'GET /api/v1/delivery-fee/orders/ord-7': () => ({ body: { details: { ...DETAILS, feeMinor: 2500 } } }),
    });
    const onDone = vi.fn(async () => undefined);
    render(<ChangeDeliveryChargeDialog order={{ id: 'ord-7', version: 4, orderNumber: 1012 }} current={4000} rules={{ ...RULES, needsApproval: false }} onClose={() => undefined} onDone={onDone} />, {
      wrapper: withSession(['bills.settle']),
    });
    fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Regular customer' } });
    fireEvent.change(screen.getByLabelText(/New delivery charge/), { target: { value: '25' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Change charge' })));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1), { timeout: 3000 });
    expect(screen.queryByRole('alert')).toBeNull();
    const [first, again] = server.calls.filter((c) => c.method === 'POST').map((c) => c.body);
    expect(again).toEqual(first);
  });

  it('₹55 gets no answer twice, then ₹80 is typed: a new request, and the charge held is ₹80', async () => {
    // Stands in for the main PC: each change is done, its answer kept for a repeat of its id, and the first two answers lost.
    let feeMinor = 4000;
    let lose = 2;
    const answers = new Map<string, number>();
    const server = fakeServer({
      'POST /api/v1/delivery-fee/override/ord-7': (body) => {
        const { requestId, newFeeMinor } = body as { requestId: string; newFeeMinor: number };
        if (!answers.has(requestId)) answers.set(requestId, (feeMinor = newFeeMinor));
        return lose-- > 0 ? { status: 0 } : { body: { feeMinor: answers.get(requestId) } };
      },
      'GET /api/v1/delivery-fee/orders/ord-7': () => ({ body: { details: { ...DETAILS, feeMinor } } }),
    });
    const onDone = vi.fn(async () => undefined);
    const dialog = (version: number, current: number) => (
      <ChangeDeliveryChargeDialog order={{ id: 'ord-7', version, orderNumber: 1012 }} current={current} rules={{ ...RULES, needsApproval: false }} onClose={() => undefined} onDone={onDone} />
    );
    const { rerender } = render(dialog(4, 4000), { wrapper: withSession(['bills.settle']) });
    fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Road works' } });
    fireEvent.change(screen.getByLabelText(/New delivery charge/), { target: { value: '55' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Change charge' })));
    await screen.findByText(/it is not known whether the charge was changed/, undefined, { timeout: 3000 });
    expect(feeMinor).toBe(5500);
    // The order read again after the lost change: its version moved and it holds ₹55.
    rerender(dialog(5, 5500));
    fireEvent.change(screen.getByLabelText(/New delivery charge/), { target: { value: '80' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Change charge' })));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(feeMinor).toBe(8000);
    const sent = server.calls.filter((c) => c.method === 'POST').map((c) => c.body as { requestId: string; newFeeMinor: number; expectedVersion: number });
    expect(sent.map((b) => [b.newFeeMinor, b.expectedVersion])).toEqual([
      [5500, 4],
      [5500, 4],
      [8000, 5],
    ]);
    expect(sent[1].requestId).toBe(sent[0].requestId);
    expect(sent[2].requestId).not.toBe(sent[0].requestId);
  });

  it('₹55 gets no answer twice, another till sets ₹70, pressed unchanged: not done while ₹70 is held; pressed again, ₹55 with a new request', async () => {
    // Stands in for the main PC as above: a repeated id gets its first answer, whatever holds now.
    let feeMinor = 4000;
    let lose = 2;
    const answers = new Map<string, number>();
    const server = fakeServer({
      'POST /api/v1/delivery-fee/override/ord-7': (body) => {
        const { requestId, newFeeMinor } = body as { requestId: string; newFeeMinor: number };
        if (!answers.has(requestId)) answers.set(requestId, (feeMinor = newFeeMinor));
        return lose-- > 0 ? { status: 0 } : { body: { feeMinor: answers.get(requestId) } };
      },
      'GET /api/v1/delivery-fee/orders/ord-7': () => ({ body: { details: { ...DETAILS, feeMinor } } }),
    });
    const onDone = vi.fn(async () => undefined);
    const dialog = (version: number, current: number) => (
      <ChangeDeliveryChargeDialog order={{ id: 'ord-7', version, orderNumber: 1012 }} current={current} rules={{ ...RULES, needsApproval: false }} onClose={() => undefined} onDone={onDone} />
    );
    const { rerender } = render(dialog(4, 4000), { wrapper: withSession(['bills.settle']) });
    fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Road works' } });
    fireEvent.change(screen.getByLabelText(/New delivery charge/), { target: { value: '55' } });
    const save = screen.getByRole('button', { name: 'Change charge' });
    await act(async () => fireEvent.click(save));
    await screen.findByText(/it is not known whether the charge was changed/, undefined, { timeout: 3000 });
    feeMinor = 7000;
    rerender(dialog(6, 7000));
    expect(screen.getByText(/^The charge is ₹70.00 now\./)).toBeTruthy();
    await act(async () => fireEvent.click(save));
    expect(
      await screen.findByText(
        'The main PC holds ₹70.00 for this order now, not the ₹55.00 typed: the charge was changed again at another till. Press Change charge to set ₹55.00.',
      ),
    ).toBeTruthy();
    expect(onDone).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(save));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(feeMinor).toBe(5500);
    const sent = server.calls.filter((c) => c.method === 'POST').map((c) => c.body as { requestId: string; expectedVersion: number });
    expect(sent.map((b) => b.expectedVersion)).toEqual([4, 4, 6, 6]);
    expect(new Set(sent.slice(0, 3).map((b) => b.requestId)).size).toBe(1);
    expect(sent[3].requestId).not.toBe(sent[0].requestId);
  });

  it('names what the rule gave only when the charge set by hand differs from it', () => {
    const change = { fromMinor: 4000, toMinor: 2500, by: 'Priya', approvedBy: 'Vikram', reason: 'Regular' };
    const { rerender, container } = render(<DeliveryFacts details={{ ...DETAILS, feeMinor: 2500, changes: [change] }} />);
    expect(container.textContent).toContain('Set by hand ₹40.00 → ₹25.00 by Priya, approved by Vikram: Regular (the rule gave ₹40.00)');
    rerender(<DeliveryFacts details={{ ...DETAILS, changes: [{ ...change, toMinor: 4000, approvedBy: '' }] }} />);
    expect(container.textContent).toContain('by Priya: Regular');
    expect(container.textContent).not.toContain('the rule gave');
  });

  it('shows no change button once the rider has the order', async () => {
    fakeServer({
      'GET /api/v1/delivery-fee/orders/ord-7': () => ({ body: { details: DETAILS } }),
      'GET /api/v1/delivery-fee/hand-set': () => ({ body: RULES }),
    });
    const order = { id: 'ord-7', version: 3, orderNumber: 1012, orderType: 'delivery' as const, status: 'open' as const, deliveryStatus: 'picked_up' };
    render(<DeliveryBar order={order} onChange={() => undefined} onError={() => undefined} />, { wrapper: withSession(['bills.settle']) });
    expect(await screen.findByText('₹40.00')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Change charge/ })).toBeNull();
  });
});

describe('RiderCashPanel', () => {
  const cash = [
    { deliveryPersonId: 'rider-1', name: 'Ramesh', amountMinor: 45000, collections: [{ orderId: 'a', orderNumber: 1, amountMinor: 45000 }] },
    { deliveryPersonId: 'rider-2', name: 'Suresh', amountMinor: 12000, collections: [{ orderId: 'b', orderNumber: 2, amountMinor: 6000 }, { orderId: 'c', orderNumber: 3, amountMinor: 6000 }] },
  ];

  it('asks before clearing a rider’s cash; every Received waits for the answer, which replaces the list', async () => {
    const answers = [false, true];
    vi.stubGlobal('confirm', vi.fn(() => answers.shift()));
    let release: (v: { body: unknown }) => void = () => undefined;
    const server = fakeServer({
      'GET /api/v1/delivery-persons/cash': () => ({ body: cash }),
      'POST /api/v1/delivery-persons/rider-1/cash/receive': () => new Promise((resolve) => (release = resolve)),
    });
    render(<RiderCashPanel refreshKey={0} />, { wrapper: withSession(['bills.settle']) });
    expect((await screen.findByRole('region', { name: 'Cash with delivery persons' })).textContent).toContain('2 deliveries');
    const [first, second] = screen.getAllByRole('button', { name: 'Received' });
    await act(async () => fireEvent.click(first));
    expect(window.confirm).toHaveBeenCalledWith('Received ₹450.00 in cash from Ramesh?');
    expect(server.paths().filter((p) => p.startsWith('POST'))).toEqual([]);
    await act(async () => fireEvent.click(first));
    expect(second).toHaveProperty('disabled', true);
    await act(async () => release({ body: [cash[1]] }));
    expect(screen.queryByText('Ramesh')).toBeNull();
    expect(screen.getByRole('button', { name: 'Received' })).toHaveProperty('disabled', false);
  });

  it('a failed receive shows its message after the pills and keeps them', async () => {
    vi.stubGlobal('confirm', vi.fn(() => true));
    fakeServer({
      'GET /api/v1/delivery-persons/cash': () => ({ body: [cash[0]] }),
      'POST /api/v1/delivery-persons/rider-1/cash/receive': () => envelope(403, 'FORBIDDEN', 'You do not have the permission for this (bills.settle).'),
    });
    render(<RiderCashPanel refreshKey={0} />, { wrapper: withSession(['bills.settle']) });
    const received = await screen.findByRole('button', { name: 'Received' });
    await act(async () => fireEvent.click(received));
    expect(screen.getByRole('alert').textContent).toContain('(bills.settle)');
    expect(screen.getByText('Ramesh')).toBeTruthy();
  });
});
