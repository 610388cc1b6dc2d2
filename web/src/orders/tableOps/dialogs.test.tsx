import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Floor, Table } from '../../api/contract/tables';
import { Dialog } from '../../ui/Dialog';
import { CASHIER, conflict, fakeFetch, order, withSession, type FakeCall } from '../../../test/orderFixtures';
import { GuestsPicker } from './GuestsPicker';
import { MergeTablesDialog } from './MergeTablesDialog';
import { ShareTableDialog } from './ShareTableDialog';
import { SwitchOrderTypeDialog } from './SwitchOrderTypeDialog';

const RULES = { distanceRule: true, allowed: true, needsApproval: true, approvalPermission: 'delivery.fee_override', maxFeeMinor: 30000 };
const PREVIEW = {
  currentTotalMinor: 50000,
  revisedTotalMinor: 56500,
  feeBeforeMinor: 0,
  feeAfterMinor: 4000,
  linesRepriced: 2,
  settled: false,
  dueBeforeMinor: 50000,
  dueAfterMinor: 56500,
  additionalDueMinor: 0,
  refundDueMinor: 0,
};
const field = (name: string) => screen.getByLabelText(name, { exact: false });
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const button = (name: string | RegExp) => screen.getByRole('button', { name });

describe('switch order type', () => {
  it('a switch whose answer was lost goes again with the same request, and its answer ends it as done', async () => {
    const delivery = order({ orderType: 'delivery', tableId: null, tableName: null, orderNumber: 1010, subtotalMinor: 50000, deliveryAddress: '4th Cross', customerPhone: '98450 11111' });
    const server = fakeFetch((call) => {
      if (call.path.endsWith('/preview')) return { body: PREVIEW };
      if (call.path === '/api/v1/orders/o1') return { body: { ...delivery, orderType: 'takeaway', deliveryAddress: null, version: 2 } };
      if (call.path.endsWith('/switch-type')) {
        return server.calls.filter((c) => c.path.endsWith('/switch-type')).length === 1
          ? { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } }
          : { status: 204 };
      }
      return { status: 404 };
    });
    const onSwitched = vi.fn();
    render(<SwitchOrderTypeDialog order={delivery} onClose={() => undefined} onSwitched={onSwitched} />, { wrapper: withSession([...CASHIER, 'orders.switch_type']) });
    await screen.findByRole('region', { name: 'What changes' });
    fireEvent.click(button('Switch to Takeaway'));
    await waitFor(() => expect(onSwitched).toHaveBeenCalled(), { timeout: 3000 });
    expect(screen.queryByText('Cannot reach the main PC.')).toBeNull();
    const [first, again] = server.calls.filter((c) => c.path.endsWith('/switch-type')).map((c) => c.body);
    expect(again).toEqual(first);
  });

  const takeaway = order({ orderType: 'takeaway', tableId: null, tableName: null, orderNumber: 1010, subtotalMinor: 50000 });
  const previews = (calls: FakeCall[]) => calls.filter((c) => c.path.endsWith('/switch-type/preview'));

  it('asks the preview once the address and number are there, keeps it and its request id for a new reason, and retries with the same id', async () => {
    let switches = 0;
    const server = fakeFetch((call) => {
      if (call.path === '/api/v1/delivery-fee/hand-set') return { body: RULES };
      if (call.path.endsWith('/preview')) return { body: PREVIEW };
      if (call.path === '/api/v1/auth/approvals') return { body: { approvalToken: `token-${call.body.permission}` } };
      if (call.path.endsWith('/switch-type')) return ++switches === 1 ? conflict('ORDER_CHANGED') : { status: 204 };
      if (call.path === '/api/v1/orders/o1') return { body: { ...takeaway, orderType: 'delivery', deliveryAddress: '4th Cross', customerPhone: '98450 11111' } };
      if (call.path === '/api/v1/delivery-fee/orders/o1') return { body: { details: { feeMinor: 4000 } } };
      return { status: 404 };
    });
    const onSwitched = vi.fn();
    render(<SwitchOrderTypeDialog order={takeaway} onClose={() => undefined} onSwitched={onSwitched} />, { wrapper: withSession([...CASHIER, 'orders.switch_type']) });
    expect(screen.getByRole('dialog', { name: 'Switch order #1010 to Delivery' })).toBeTruthy();
    expect(await screen.findByText('Enter the delivery address and the contact number to see the new total.')).toBeTruthy();

    type('Delivery address', '4th Cross');
    type('Contact number', '98450 11111');
    expect(await screen.findByText('Enter the delivery charge to see the new total.')).toBeTruthy();
    type('Delivery charge', '40');
    const panel = await screen.findByRole('region', { name: 'What changes' });
    expect(within(panel).getByText('₹565.00')).toBeTruthy();
    expect(within(panel).getByText('₹0.00 → ₹40.00')).toBeTruthy();
    expect(within(panel).getByText('2 dishes at the Delivery rate')).toBeTruthy();
    expect(previews(server.calls)).toHaveLength(1);
    expect(previews(server.calls)[0].body).toMatchObject({ requestId: 'preview', reason: 'preview', toType: 'delivery', deliveryFeeMinor: 4000, customerPhone: '98450 11111' });

    type('Reason for the change (optional)', 'Customer called back');
    await act(() => new Promise((r) => setTimeout(r, 400)));
    expect(previews(server.calls)).toHaveLength(1);
    expect(screen.getByRole('region', { name: 'What changes' })).toBeTruthy();

    // The charge needs a manager; the switch itself is the cashier's own.
    expect(screen.getByText('The delivery charge needs a manager\u2019s approval too.'.replace('\u2019', "'"))).toBeTruthy();
    expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(true);
    type('Manager username', 'vikram');
    type('Manager PIN', '24680');
    fireEvent.click(button('Switch to Delivery'));
    expect(await screen.findByText('The order was changed at another till.')).toBeTruthy();
    await waitFor(() => expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(false));
    fireEvent.click(button('Switch to Delivery'));
    await waitFor(() => expect(onSwitched).toHaveBeenCalled());

    const sent = server.calls.filter((c) => c.path === '/api/v1/orders/o1/switch-type');
    expect(sent).toHaveLength(2);
    expect(sent[0].body.requestId).toBe(sent[1].body.requestId);
    expect(sent[1].body).toMatchObject({ reason: 'Customer called back', feeApprovalToken: 'token-delivery.fee_override', deliveryFeeMinor: 4000, expectedVersion: 1 });
    expect(sent[1].body.approvalToken).toBeUndefined();
  });

  /**
   * Stands in for the main PC: a switch is made once per request id, its answer kept for a repeat of that id,
   * and the first `lose` answers lost. `backAtAnotherTill` switches the order back as another till would.
   */
  function mainPc(lose: number) {
    let held = takeaway;
    const done = new Set<string>();
    const server = fakeFetch((call) => {
      if (call.path === '/api/v1/delivery-fee/hand-set') return { body: { ...RULES, needsApproval: false } };
      if (call.path === '/api/v1/orders/o1') return { body: held };
      if (call.path === '/api/v1/delivery-fee/orders/o1') return { body: { details: { feeMinor: held.orderType === 'delivery' ? 4000 : 0 } } };
      const same = held.orderType === call.body.toType ? conflict('SAME_TYPE', `This order is a ${held.orderType} already.`) : null;
      const stale = call.body.expectedVersion !== held.version ? conflict('ORDER_CHANGED') : null;
      if (call.path.endsWith('/preview')) return same ?? stale ?? { body: PREVIEW };
      if (!done.has(call.body.requestId as string)) {
        if (same || stale) return (same ?? stale)!;
        done.add(call.body.requestId as string);
        held = order({ ...held, orderType: 'delivery', version: held.version + 1, deliveryAddress: call.body.deliveryAddress as string, customerPhone: call.body.customerPhone as string });
      }
      return lose-- > 0 ? 'network' : { status: 204 };
    });
    return {
      server,
      held: () => held,
      backAtAnotherTill: () => (held = order({ ...held, orderType: 'takeaway', version: held.version + 1, deliveryAddress: null })),
      sent: () => server.calls.filter((c) => c.path === '/api/v1/orders/o1/switch-type').map((c) => [c.body.requestId, c.body.expectedVersion]),
      made: () => done.size,
    };
  }

  async function pressedWithoutAnswer(pc: ReturnType<typeof mainPc>, onSwitched: () => void) {
    const view = render(<SwitchOrderTypeDialog order={takeaway} onClose={() => undefined} onSwitched={onSwitched} />, {
      wrapper: withSession([...CASHIER, 'orders.switch_type']),
    });
    type('Delivery address', '4th Cross');
    type('Contact number', '98450 11111');
    await screen.findByLabelText('Delivery charge', { exact: false });
    type('Delivery charge', '40');
    await screen.findByRole('region', { name: 'What changes' });
    fireEvent.click(button('Switch to Delivery'));
    await screen.findByText(/it is not known whether the order was switched/, undefined, { timeout: 3000 });
    // The order is read again under the dialog: a delivery now, its version moved.
    view.rerender(<SwitchOrderTypeDialog order={pc.held()} onClose={() => undefined} onSwitched={onSwitched} />);
    expect(await screen.findByText('This order is a delivery already.')).toBeTruthy();
    return view;
  }

  it('a switch that got no answer twice turns the order over under the dialog: entries changed are not sent; typed back as they were, pressed again, the same request is repeated and ends as done, the order holding it', async () => {
    const pc = mainPc(2);
    const onSwitched = vi.fn();
    await pressedWithoutAnswer(pc, onSwitched);
    type('Delivery address', '5th Cross');
    await act(() => new Promise((r) => setTimeout(r, 400)));
    expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(true);
    type('Delivery address', '4th Cross');
    await waitFor(() => expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(false));
    fireEvent.click(button('Switch to Delivery'));
    await waitFor(() => expect(onSwitched).toHaveBeenCalled());
    const [first] = pc.sent();
    // The repeat carries the version as it stands; the main PC answers the id as it did the first time.
    expect(pc.sent()).toEqual([first, first, [first[0], 2]]);
    expect(pc.made()).toBe(1);
  });

  it.each([
    ['pressed unchanged, the repeat’s answer is not taken as done: it says what the order holds; pressed again, a new request switches it', false],
    ['the entries typed again against the order switched back: a new request switches it at once', true],
  ])('switched back at another till after two lost answers: %s', async (_name, retype) => {
    const pc = mainPc(2);
    const onSwitched = vi.fn();
    const view = await pressedWithoutAnswer(pc, onSwitched);
    pc.backAtAnotherTill();
    view.rerender(<SwitchOrderTypeDialog order={pc.held()} onClose={() => undefined} onSwitched={onSwitched} />);
    await screen.findByRole('region', { name: 'What changes' });
    if (retype) {
      type('Contact number', '98450 11112');
      type('Contact number', '98450 11111');
    }
    else {
      fireEvent.click(button('Switch to Delivery'));
      expect(
        await screen.findByText(
          'Order #1010 is a Takeaway at the main PC now, not the Delivery this switch asked for: it was switched again at another till. Press Switch to Delivery to switch it.',
        ),
      ).toBeTruthy();
      expect(onSwitched).not.toHaveBeenCalled();
    }
    await waitFor(() => expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(false));
    fireEvent.click(button('Switch to Delivery'));
    await waitFor(() => expect(onSwitched).toHaveBeenCalled());
    const [first] = pc.sent();
    const sent = pc.sent().map(([id, version]) => [id === first[0] ? 'first' : 'new', version]);
    expect(sent).toEqual([['first', 1], ['first', 1], ...(retype ? [] : [['first', 3]]), ['new', 3]]);
    expect([pc.made(), pc.held().orderType]).toEqual([2, 'delivery']);
  });

  it('refuses a charge above the limit in the page, and says why a charge cannot be typed', async () => {
    let rules: object = RULES;
    const server = fakeFetch((call) => (call.path === '/api/v1/delivery-fee/hand-set' ? { body: rules } : { body: PREVIEW }));
    const filled = order({ ...takeaway, deliveryAddress: 'HSR', customerPhone: '98450' });
    const { unmount } = render(<SwitchOrderTypeDialog order={filled} onClose={() => undefined} onSwitched={() => undefined} />, { wrapper: withSession(CASHIER) });
    await screen.findByLabelText('Delivery charge', { exact: false });
    type('Delivery charge', '300.01');
    expect(await screen.findByText('That charge is too large.')).toBeTruthy();
    await act(() => new Promise((r) => setTimeout(r, 400)));
    expect(server.calls.filter((c) => c.path.endsWith('/preview'))).toHaveLength(0);
    expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(true);
    unmount();

    rules = { ...RULES, allowed: false };
    render(<SwitchOrderTypeDialog order={filled} onClose={() => undefined} onSwitched={() => undefined} />, { wrapper: withSession(CASHIER) });
    expect(await screen.findByText(/the owner has not allowed it in Settings, Delivery charges/)).toBeTruthy();
    expect(button('Switch to Delivery').hasAttribute('disabled')).toBe(true);
  });

  it('switches a delivery back to takeaway without asking the rules', async () => {
    const server = fakeFetch(() => ({ body: { ...PREVIEW, feeBeforeMinor: 4000, feeAfterMinor: 0 } }));
    const delivery = order({ ...takeaway, orderType: 'delivery', deliveryAddress: 'HSR', customerPhone: '98450' });
    render(<SwitchOrderTypeDialog order={delivery} onClose={() => undefined} onSwitched={() => undefined} />, { wrapper: withSession(CASHIER) });
    expect(await screen.findByText('₹40.00 → ₹0.00')).toBeTruthy();
    expect(server.calls.map((c) => c.path)).toEqual(['/api/v1/orders/o1/switch-type/preview']);
    expect(screen.queryByLabelText('Delivery address', { exact: false })).toBeNull();
    expect(screen.getByText('A manager needs to approve this.')).toBeTruthy();
  });
});

describe('merge tables', () => {
  const candidates = [
    { orderId: 'o1', orderNumber: 41, tableName: 'T5', floorName: 'Hall', customerName: null, itemCount: 3, subtotalMinor: 45000, priceTypeName: null, billed: false },
    { orderId: 'o2', orderNumber: 42, tableName: 'T12', floorName: 'Hall', customerName: 'Rahul', itemCount: 1, subtotalMinor: 10000, priceTypeName: 'Corporate', billed: true },
    { orderId: 'o3', orderNumber: 43, tableName: 'G2', floorName: 'Garden', customerName: null, itemCount: 2, subtotalMinor: 20000, priceTypeName: null, billed: false },
  ];

  it('lists the opened table first and ticked; any row unticks; the ticked orders are summed and sent in ticking order', async () => {
    const server = fakeFetch((call) => (call.method === 'GET' ? { body: candidates } : { status: 204 }));
    const onMerged = vi.fn();
    render(<MergeTablesDialog order={order({ tableName: 'T5' })} onClose={() => undefined} onMerged={onMerged} />, { wrapper: withSession(CASHIER) });
    const list = await screen.findByRole('list', { name: 'Tables with an open order' });
    const boxes = () => within(screen.getByRole('list', { name: 'Tables with an open order' })).getAllByRole('checkbox') as HTMLInputElement[];
    expect(boxes().map((c) => [c.getAttribute('aria-label'), c.checked])).toEqual([
      ['Select T5', true],
      ['Select T12', false],
      ['Select G2', false],
    ]);
    expect(within(list).getByText('Order #42 · 1 item · Rahul · Corporate · bill made')).toBeTruthy();
    expect(screen.getByText('Tick two or more tables.')).toBeTruthy();
    expect(button('Merge tables').hasAttribute('disabled')).toBe(true);

    fireEvent.click(screen.getByLabelText('Select G2'));
    expect(screen.getByText('T5 + G2 · 5 items · ₹650.00 before GST')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Select T5'));
    expect(screen.getByText('Tick two or more tables.')).toBeTruthy();
    expect(button('Merge tables').hasAttribute('disabled')).toBe(true);
    fireEvent.click(screen.getByLabelText('Select T12'));
    expect(screen.getByText('G2 + T12 · 3 items · ₹300.00 before GST')).toBeTruthy();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search tables' }), { target: { value: 'rahul T12' } });
    expect(boxes()).toHaveLength(1);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search tables' }), { target: { value: 'nobody' } });
    expect(screen.getByText('Nothing matches.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(boxes()).toHaveLength(3);
    fireEvent.click(button('Merge tables'));
    await waitFor(() => expect(onMerged).toHaveBeenCalled());
    expect(server.writes()[0].body).toEqual({ orderIds: ['o3', 'o2'] });
  });

  it('with the opened table unticked, a lost answer is read back from every ticked order, whatever their tables are called now', async () => {
    const server = fakeFetch((call) => {
      if (call.method === 'GET' && call.path.endsWith('/mergeable')) return { body: candidates };
      // T12's order was moved to T14 at another till meanwhile.
      if (call.method === 'GET' && /^\/api\/v1\/orders\/o[23]\/merge-group$/u.test(call.path)) return { body: { members: [{ tableName: 'G2' }, { tableName: 'T14' }], combined: null, subtotalMinor: 30000 } };
      if (call.method === 'GET') return { body: null };
      return 'network';
    });
    const onMerged = vi.fn();
    render(<MergeTablesDialog order={order({ tableName: 'T5' })} onClose={() => undefined} onMerged={onMerged} />, { wrapper: withSession(CASHIER) });
    await screen.findByRole('list', { name: 'Tables with an open order' });
    fireEvent.click(screen.getByLabelText('Select T5'));
    fireEvent.click(screen.getByLabelText('Select G2'));
    fireEvent.click(screen.getByLabelText('Select T12'));
    fireEvent.click(button('Merge tables'));
    await waitFor(() => expect(onMerged).toHaveBeenCalled());
    expect(server.writes().map((w) => w.body)).toEqual([{ orderIds: ['o3', 'o2'] }]);
  });
});

describe('share table', () => {
  const table = (id: string, name: string, fields: Partial<Table> = {}): Table => ({
    id,
    name,
    seats: 4,
    floorId: 'hall',
    isActive: true,
    parentTableId: null,
    openOrder: null,
    reservation: null,
    ...fields,
  });
  const seated = { id: 'o9', orderNumber: 9, createdAt: '', billTotalMinor: null, subtotalMinor: 0, itemCount: 0, serviceStatus: '', billStatus: null, hasUnsentItems: false };
  const floors = (extra: Table[]): Floor[] => [{ id: 'hall', name: 'Hall', isAc: true, tables: [table('t1', '1'), table('sa', '1 A', { parentTableId: 't1' }), table('sb', '1 B', { parentTableId: 't1', openOrder: seated }), ...extra] }];

  it('suggests the next letter, takes an empty share away, refuses a blank name, and opens the new table', async () => {
    let shared = 0;
    const server = fakeFetch((call) => {
      if (call.method === 'GET') return { body: floors([]) };
      if (call.method === 'DELETE') return { body: floors([]).map((f) => ({ ...f, tables: f.tables.filter((t) => t.id !== 'sa') })) };
      if (++shared === 1) return { status: 422, body: { error: { code: 'VALIDATION_FAILED', message: 'Check the fields.', fields: { suffix: '1 X is already a table.' } } } };
      return { body: floors([table('sc', '1 Big one', { parentTableId: 't1' })]) };
    });
    const onShared = vi.fn();
    render(<ShareTableDialog order={order({ tableId: 'sb', tableName: '1 B' })} onClose={() => undefined} onShared={onShared} />, { wrapper: withSession(CASHIER) });
    const name = screen.getByRole('textbox', { name: 'Name of the shared table' }) as HTMLInputElement;
    await waitFor(() => expect(name.value).toBe('C'));
    const children = screen.getByRole('list', { name: 'Tables shared from 1' });
    expect(within(children).getByText('customers seated')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'A' }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(button('Take away 1 A'));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Take away 1 A' })).toBeNull());
    expect(server.calls.find((c) => c.method === 'DELETE')?.path).toBe('/api/v1/tables/sa/share');

    fireEvent.change(name, { target: { value: '  ' } });
    fireEvent.click(button('OK'));
    expect(screen.getByText('Enter A, B, C or any name for the shared table.')).toBeTruthy();
    fireEvent.change(name, { target: { value: 'X' } });
    expect(screen.queryByText('Enter A, B, C or any name for the shared table.')).toBeNull();
    fireEvent.click(button('OK'));
    expect(await screen.findByText('1 X is already a table.')).toBeTruthy();

    fireEvent.change(name, { target: { value: 'Big  one ' } });
    expect(screen.getByText(/^New table:/).querySelector('strong')!.textContent).toBe('1 Big  one');
    await act(() => new Promise((r) => setTimeout(r, 750)));
    fireEvent.click(button('OK'));
    await waitFor(() => expect(onShared).toHaveBeenCalled());
    expect(onShared.mock.calls[0][0].id).toBe('sc');
    expect(server.writes().filter((c) => c.method === 'POST').map((c) => [c.path, c.body.suffix])).toEqual([
      ['/api/v1/tables/sb/share', 'X'],
      ['/api/v1/tables/sb/share', 'Big  one'],
    ]);
  });

  // After a lost answer the floors read at the press and again tell a table of the typed name made since: this
  // press's, or another station's same share; one there already at the press is not this press's at all.
  it.each([
    ['another station’s same table, shared after the dialog opened and before the press: not this press’s, the failure shown', 2, 'Cannot reach the main PC.'],
    ['a table of the typed name made since the press: said as this press’s or another station’s, opened only when pressed', 3, 'Since you pressed: 1 C was made, by this press or at another station.'],
  ])('%s', async (_name, firstWith, said) => {
    let gets = 0;
    const made = table('sc', '1 C', { parentTableId: 't1' });
    const server = fakeFetch((call) => {
      if (call.method === 'GET') return { body: floors(++gets < firstWith ? [] : [made]) };
      return { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
    });
    const onShared = vi.fn();
    render(<ShareTableDialog order={order({ tableId: 'sb', tableName: '1 B' })} onClose={() => undefined} onShared={onShared} />, { wrapper: withSession(CASHIER) });
    const name = screen.getByRole('textbox', { name: 'Name of the shared table' }) as HTMLInputElement;
    await waitFor(() => expect(name.value).toBe('C'));
    fireEvent.click(button('OK'));
    expect(await screen.findByText(said, { exact: false })).toBeTruthy();
    expect(onShared).not.toHaveBeenCalled();
    // Read at the press, sent, read back.
    expect(server.calls.map((c) => c.method).slice(0, 4)).toEqual(['GET', 'GET', 'POST', 'GET']);
    if (firstWith === 2) return;
    // The name stays as pressed: a press again is refused by the main PC, never a second table.
    expect(name.value).toBe('C');
    fireEvent.click(button('Open 1 C'));
    expect(onShared.mock.calls[0][0].id).toBe('sc');
  });
});

describe('guests picker', () => {
  it('lists the counts with the current one, drops letters, 0 and 600, and keeps Escape from the dialog', () => {
    const onChange = vi.fn();
    const onClose = vi.fn();
    render(
      <Dialog title="Box" onClose={onClose}>
        <GuestsPicker value="60" onChange={onChange} />
      </Dialog>,
    );
    const input = screen.getByRole('textbox', { name: 'Guests' }) as HTMLInputElement;
    fireEvent.click(button('Choose the number of guests'));
    const options = within(screen.getByRole('listbox', { name: 'Number of guests' })).getAllByRole('option');
    expect(options.map((o) => o.textContent).slice(-6)).toEqual(['20', '25', '30', '40', '50', '60']);
    expect(options.at(-1)!.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();

    for (const typed of ['0', '600']) {
      fireEvent.change(input, { target: { value: typed } });
      fireEvent.blur(input);
      expect(input.value).toBe('60');
    }
    fireEvent.change(input, { target: { value: '1a2' } });
    expect(input.value).toBe('12');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onChange.mock.calls).toEqual([['12']]);

    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.click(screen.getByRole('option', { name: '25' }));
    expect(onChange.mock.calls.at(-1)).toEqual(['25']);
    expect(screen.queryByRole('listbox')).toBeNull();
  });

});
