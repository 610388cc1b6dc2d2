import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Order } from '../../api/contract/orders';
import { CASHIER, conflict, fakeFetch, order, withSession } from '../../../test/orderFixtures';
import { newOrderDraft, type OrderDraft } from '../draft';
import { ClassicPeopleRow } from './ClassicPeopleRow';
import { PeopleRows } from './PeopleRows';

const guests = () => screen.getByRole('textbox', { name: 'Guests' }) as HTMLInputElement;
const choose = (n: string) => {
  fireEvent.change(guests(), { target: { value: n } });
  fireEvent.keyDown(guests(), { key: 'Enter' });
};

/** A host that keeps the order the row saves, as the workspace does. */
function ClassicHost({ first, onError }: { first: Order; onError: (m: string) => void }) {
  const [o, setO] = useState(first);
  return <ClassicPeopleRow order={o} canEdit onSaved={setO} onError={onError} />;
}

describe('Classic people row', () => {
  it('saves a count at once, and sends the newest count chosen while a save ran once it ends', async () => {
    let release: () => void = () => undefined;
    const server = fakeFetch(async (call) => {
      if (call.body.guests === 4) await new Promise<void>((r) => (release = r));
      return { body: order({ version: (call.body.expectedVersion as number) + 1, guests: call.body.guests as number }) };
    });
    render(<ClassicHost first={order({ guests: 2 })} onError={() => undefined} />, { wrapper: withSession(CASHIER) });
    choose('4');
    await waitFor(() => expect(server.calls).toHaveLength(1));
    choose('6');
    choose('5');
    expect(guests().value).toBe('5');
    release();
    await waitFor(() => expect(server.calls).toHaveLength(2));
    expect(server.calls.map((c) => c.body)).toEqual([
      { expectedVersion: 1, guests: 4 },
      { expectedVersion: 2, guests: 5 },
    ]);
    await waitFor(() => expect(guests().value).toBe('5'));
  });

  it('sends nothing for 0 or the count it has, and shows the order’s count again after a refusal', async () => {
    const onError = vi.fn();
    const server = fakeFetch(() => conflict('ORDER_CHANGED', 'Changed elsewhere.'));
    render(<ClassicHost first={order({ guests: 3 })} onError={onError} />, { wrapper: withSession(CASHIER) });
    choose('0');
    choose('3');
    expect(server.calls).toHaveLength(0);
    choose('7');
    await waitFor(() => expect(onError).toHaveBeenCalledWith('Changed elsewhere.'));
    await waitFor(() => expect(guests().value).toBe('3'));
  });

  it('shows the person on the order and the customer book only to those who may edit', () => {
    render(<ClassicPeopleRow order={order({ customerName: 'Kavya', customerPhone: '98450' })} canEdit={false} onSaved={() => undefined} onError={() => undefined} />, {
      wrapper: withSession(CASHIER),
    });
    expect(screen.getByTitle('Kavya · 98450')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Choose a saved customer' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('Modern people rows', () => {
  const props = { canEdit: true, typeInView: 'dine_in', draft: newOrderDraft(), setDraft: () => undefined, onError: () => undefined };

  it('saves mobile, name, note and guests in one write, without an address for a dine-in order', async () => {
    const saved = order({ version: 2, customerName: 'Rahul', customerPhone: '99000' });
    const server = fakeFetch(() => ({ body: saved }));
    const onSaved = vi.fn();
    render(<PeopleRows {...props} order={order()} onSaved={onSaved} />, { wrapper: withSession(CASHIER) });
    fireEvent.change(screen.getByRole('textbox', { name: 'Customer name' }), { target: { value: 'Rahul' } });
    fireEvent.change(screen.getByLabelText('Mobile'), { target: { value: '99000' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'KOT note' }), { target: { value: 'No onion' } });
    fireEvent.change(guests(), { target: { value: '' } });
    fireEvent.blur(guests());
    fireEvent.click(screen.getByRole('button', { name: 'Save customer details' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(saved));
    expect(server.calls[0]).toMatchObject({ method: 'PATCH', path: '/api/v1/orders/o1', body: { expectedVersion: 1, guests: 2, customerName: 'Rahul', customerPhone: '99000', notes: 'No onion' } });
    expect('deliveryAddress' in server.calls[0].body).toBe(false);
  });

  it('a guests text that is not a number is left out of the save', async () => {
    const server = fakeFetch(() => ({ body: order({ version: 2 }) }));
    const o = order({ guests: null });
    render(<PeopleRows {...props} order={o} onSaved={() => undefined} />, { wrapper: withSession(CASHIER) });
    fireEvent.change(screen.getByRole('textbox', { name: 'KOT note' }), { target: { value: 'Window seat' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save customer details' }));
    await waitFor(() => expect(server.calls).toHaveLength(1));
    expect('guests' in server.calls[0].body).toBe(false);
  });

  it('shows a person saved at another station without opening editing, and keeps the note typed here', () => {
    fakeFetch(() => ({ status: 500 }));
    const { rerender } = render(<PeopleRows {...props} order={order()} onSaved={() => undefined} />, { wrapper: withSession(CASHIER) });
    fireEvent.change(screen.getByRole('textbox', { name: 'KOT note' }), { target: { value: 'Less spicy' } });
    rerender(<PeopleRows {...props} order={order({ version: 2, customerName: 'Meera', customerPhone: '97400' })} onSaved={() => undefined} />);
    expect(screen.getByTitle('Meera · 97400')).toBeTruthy();
    expect(screen.queryByLabelText('Mobile')).toBeNull();
    expect((screen.getByRole('textbox', { name: 'KOT note' }) as HTMLInputElement).value).toBe('Less spicy');
    fireEvent.click(screen.getByRole('button', { name: 'Change customer details' }));
    expect((screen.getByLabelText('Mobile') as HTMLInputElement).value).toBe('97400');
  });

  it('fills the draft of a free table and sends nothing', () => {
    const server = fakeFetch(() => ({ status: 500 }));
    const drafts: OrderDraft[] = [];
    function Host() {
      const [d, setD] = useState(newOrderDraft);
      const keep = (next: OrderDraft) => {
        drafts.push(next);
        setD(next);
      };
      return <PeopleRows {...props} order={null} draft={d} setDraft={keep} onSaved={() => undefined} />;
    }
    render(<Host />, { wrapper: withSession(CASHIER) });
    fireEvent.change(screen.getByLabelText('Mobile'), { target: { value: '90000 11111' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Customer name' }), { target: { value: 'Nikhil' } });
    choose('5');
    expect(drafts.at(-1)).toMatchObject({ phone: '90000 11111', name: 'Nikhil', guests: '5' });
    expect(screen.queryByRole('button', { name: 'Save customer details' })).toBeNull();
    expect(server.calls).toHaveLength(0);
  });
});
