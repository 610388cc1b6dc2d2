import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LineHistory, Order } from '../api/contract/orders';
import { CASHIER, conflict, fakeFetch, line, order, withSession, type FakeCall } from '../../test/orderFixtures';
import { ChangeItemDialog } from './ChangeItemDialog';

const history = (current: number, stages: Partial<LineHistory['stages']>): LineHistory => ({
  current,
  stages: { waiting: 0, held: 0, sent: 0, preparing: 0, ready: 0, served: 0, ...stages },
  cancelled: 0,
  requests: [],
});

function open(o: Order, reply: (call: FakeCall) => ReturnType<Parameters<typeof fakeFetch>[0]>, permissions = CASHIER) {
  const server = fakeFetch(reply);
  const props = { onClose: vi.fn(), onChanged: vi.fn(), onStale: vi.fn(), onStage: vi.fn() };
  render(<ChangeItemDialog order={o} line={o.items[0]} {...props} />, { wrapper: withSession(permissions) });
  return { server, ...props };
}
const previews = (calls: FakeCall[]) => calls.filter((c) => c.body.preview === true);
const submit = () => screen.getAllByRole('button').find((b) => b.getAttribute('type') === 'submit')!;
const quantity = () => screen.getByRole('textbox', { name: 'Quantity' });

describe('line change dialog', () => {
  it('plans a raise 120 ms after the last edit and commits it with the extra and what it saw', async () => {
    const sent = line({ id: 'a', groupId: 'g', status: 'sent', quantity: 2 });
    const h = history(2, { sent: 2 });
    const { server, onChanged } = open(order({ items: [sent] }), (call) => {
      if (call.method === 'GET') return { body: h };
      if (call.body.preview) return { body: { plan: { wanted: call.body.quantity, steps: [] } } };
      return { body: { order: order({ version: 2 }) } };
    });
    await screen.findByText('Where it stands');
    fireEvent.change(quantity(), { target: { value: '5' } });
    fireEvent.change(quantity(), { target: { value: '3' } });
    fireEvent.click(screen.getByLabelText('+1: send now'));
    expect(submit().textContent).toBe('Add 1 & send');
    await waitFor(() => expect(submit().hasAttribute('disabled')).toBe(false));
    expect(previews(server.calls).map((c) => c.body)).toEqual([
      { preview: true, expectedVersion: 1, quantity: 3, extra: 'send', seen: h.stages },
    ]);
    fireEvent.click(submit());
    await waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(server.writes().at(-1)!.body).toEqual({ requestId: expect.any(String), expectedVersion: 1, quantity: 3, extra: 'send', seen: h.stages });
  });

  it('asks the kitchen in the danger style, with the plan as tooltip; a lost commit keeps its request id', async () => {
    const cooking = line({ id: 'a', status: 'preparing', quantity: 2 });
    // A press and its own repeat get no answer; the next press's repeat is refused; the one after is a new request.
    const replies = ['network', 'network', 'network', conflict('KITCHEN_CHANGED', 'The kitchen moved on.'), 'ok'];
    const { server, onStale } = open(order({ items: [cooking] }), (call) => {
      if (call.method === 'GET') return { body: history(2, { preparing: 2 }) };
      if (call.body.preview) return { body: { plan: { wanted: 1, steps: [{ action: 'ask_kitchen', quantity: 1, stage: 'preparing' }] } } };
      const r = replies.shift()!;
      return r === 'network' ? 'network' : r === 'ok' ? { body: { order: order({ version: 2 }) } } : (r as ReturnType<typeof conflict>);
    });
    await screen.findByText('Where it stands');
    fireEvent.click(screen.getByRole('button', { name: 'One less' }));
    await waitFor(() => expect(submit().textContent).toBe('Ask the kitchen'));
    expect(submit().className).toContain('danger');
    expect(submit().title).toBe('Ask the kitchen to cancel 1 — it is being prepared. It stays on the order and the bill until the kitchen answers.');
    for (let i = 0; i < 3; i += 1) {
      await waitFor(() => expect(submit().hasAttribute('disabled')).toBe(false), { timeout: 3000 });
      await act(async () => fireEvent.click(submit()));
    }
    await waitFor(() => expect(replies).toEqual([]), { timeout: 3000 });
    const ids = server.writes().filter((c) => !c.body.preview).map((c) => c.body.requestId);
    expect(ids).toHaveLength(5);
    expect(ids.slice(1, 4)).toEqual([ids[0], ids[0], ids[0]]);
    expect(ids[4]).not.toBe(ids[0]);
    expect(onStale).toHaveBeenCalledTimes(1);
  });

  it('with a cancel waiting for the kitchen it starts from what stays: that quantity is no change, and one less asks about one more unit only', async () => {
    const naan = line({ id: 'a', status: 'preparing', quantity: 3, pendingCancel: 1 });
    const asked: LineHistory = { ...history(3, { preparing: 3 }), requests: [{ id: 'c1', status: 'pending', quantity: 1, reason: 'Customer changed the order' }] };
    const { server } = open(order({ items: [naan] }), (call) => {
      if (call.method === 'GET') return { body: asked };
      return { body: { plan: { wanted: call.body.quantity, steps: [{ action: 'ask_kitchen', quantity: 1, stage: 'preparing' }] } } };
    });
    await screen.findByText('Where it stands');
    expect((quantity() as HTMLInputElement).value).toBe('2');
    fireEvent.change(quantity(), { target: { value: '3' } });
    fireEvent.change(quantity(), { target: { value: '2' } });
    expect(submit().textContent).toBe('Update');
    expect(submit().hasAttribute('disabled')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'One less' }));
    await waitFor(() => expect(submit().textContent).toBe('Ask the kitchen'));
    // The unit already asked about is sent as kept, so the main PC plans one more unit, not the same one again.
    expect(previews(server.calls).map((c) => c.body.quantity)).toEqual([2]);
  });

  it('a change held whose history read after it fails says the change is held and the read failed, and reads it again when asked', async () => {
    const dish = line({ id: 'a', quantity: 2 });
    const before = order({ items: [dish] });
    const after = order({ version: 2, items: [{ ...dish, quantity: 1 }] });
    let stands: LineHistory | 'network' = history(2, { waiting: 2 });
    const server = fakeFetch((call) => {
      if (call.method === 'GET') return stands === 'network' ? stands : { body: stands };
      if (call.body.preview) return { body: { plan: { wanted: 1, steps: [{ action: 'remove', quantity: 1, stage: 'waiting' }] } } };
      return { body: { order: after } };
    });
    const onChanged = vi.fn();
    const props = { line: dish, onClose: vi.fn(), onChanged, onStale: vi.fn(), onStage: vi.fn() };
    const { rerender } = render(<ChangeItemDialog order={before} {...props} />, { wrapper: withSession(CASHIER) });
    await screen.findByText('Where it stands');
    fireEvent.click(screen.getByRole('button', { name: 'One less' }));
    await waitFor(() => expect(submit().hasAttribute('disabled')).toBe(false));
    stands = 'network';
    fireEvent.click(submit());
    await waitFor(() => expect(onChanged).toHaveBeenCalledWith(after));
    // The order screen takes the changed order; the dialog reads the dish's history again, and that read is cut.
    rerender(<ChangeItemDialog order={after} {...props} />);
    expect(await screen.findByRole('status')).toHaveProperty(
      'textContent',
      "The main PC holds the change. The dish's history could not be read now; what stands here is from before. Read again",
    );
    expect(screen.queryByRole('alert')).toBeNull();
    // Nothing is planned from the stand before the change.
    fireEvent.click(screen.getByRole('button', { name: 'One less' }));
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(submit().hasAttribute('disabled')).toBe(true);
    expect(previews(server.calls)).toHaveLength(1);
    stands = history(1, { waiting: 1 });
    fireEvent.click(screen.getByRole('button', { name: 'Read again' }));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(screen.getByText('Total Ordered').nextSibling?.textContent).toBe('1');
  });

  it('Enter in the rate field sends only a valid rate that differs from the current one', async () => {
    const dal = line({ id: 'a', unitPriceMinor: 20000 });
    const { server } = open(order({ items: [dal] }), (call) => (call.method === 'GET' ? { body: history(1, { waiting: 1 }) } : { body: order({ version: 2 }) }), [
      ...CASHIER,
      'orders.change_price',
    ]);
    await screen.findByText('Where it stands');
    fireEvent.click(screen.getByRole('button', { name: 'Change the rate' }));
    const field = screen.getByLabelText('Rate for one (₹)');
    for (const text of ['200.00', '0', '1000000.01']) {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.keyDown(field, { key: 'Enter' });
      expect(screen.getByRole('button', { name: 'Set rate' }).hasAttribute('disabled')).toBe(true);
    }
    fireEvent.change(field, { target: { value: '180' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/items/a/price', body: { expectedVersion: 1, priceMinor: 18000 } });
  });

  it.each([
    ['3 waiting units: the pick opens at 2', [line({ id: 'a', groupId: 'g', quantity: 3 })], 2],
    ['with a sent line among them: at 1', [line({ id: 'a', groupId: 'g', quantity: 2 }), line({ id: 'b', groupId: 'g', status: 'sent' })], 1],
    ['1 waiting unit: held at once', [line({ id: 'a', groupId: 'g' })], null],
  ])('Hold on %s', async (_, items, start) => {
    const { onStage } = open(order({ items }), () => ({ body: history(3, { waiting: 3 }) }));
    await screen.findByText('Where it stands');
    fireEvent.click(screen.getByRole('button', { name: 'Hold' }));
    if (start === null) {
      expect(onStage).toHaveBeenCalledWith('hold', [items[0]]);
      return;
    }
    expect((screen.getByRole('textbox', { name: 'Quantity to hold' }) as HTMLInputElement).value).toBe(String(start));
    fireEvent.click(screen.getByRole('button', { name: `Hold ${start}` }));
    expect(onStage).toHaveBeenCalledWith('hold', expect.any(Array), start);
  });

  it('a dish whose lines are all cancelled shows the picked line and nothing ordered', async () => {
    const gone = line({ id: 'a', status: 'cancelled', itemName: 'Lassi' });
    open(order({ items: [gone] }), () => ({ body: { ...history(0, {}), cancelled: 1 } }));
    expect(await screen.findByText('Total Ordered')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Change Lassi' })).toBeTruthy();
    expect(screen.getByText('Cancelled').nextSibling?.textContent).toBe('1');
  });
});
