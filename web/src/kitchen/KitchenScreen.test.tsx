import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setSessionToken } from '../api/client';
import type { KitchenCancelRequest, KitchenTicket } from '../api/contract';
import { makeSession, SessionContext } from '../api/session';
import { envelope, fakeServer, type Routes } from '../../test/fakeServer';
import { kcancel, kline, kticket } from '../../test/kitchenFixtures';
import { KitchenScreen } from './KitchenScreen';

const beeps = vi.hoisted(() => ({ count: 0 }));
vi.mock('./beep', () => ({ playBeep: () => (beeps.count += 1) }));

class FakeSocket {
  static all: FakeSocket[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((m: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor() {
    FakeSocket.all.push(this);
  }
  send() {}
  close() {}
}
const notify = (kind: string) =>
  act(() => FakeSocket.all.at(-1)!.onmessage!({ data: JSON.stringify({ type: 'event', kind, id: 'x' }) }));

const ALL = '/api/v1/kitchen/tickets?recentMinutes=30';
const MENU = {
  sections: [
    { id: 's-main', name: 'Main kitchen', isActive: true },
    { id: 's-bar', name: 'Bar', isActive: true, showOnDisplay: false },
    { id: 's-old', name: 'Old', isActive: false },
    { id: 's-tandoor', name: 'Tandoor', isActive: true, showOnDisplay: true },
  ],
  items: [
    { id: 'i1', isActive: true, isAvailable: false },
    { id: 'i2', isActive: false, isAvailable: false },
    { id: 'i3', isActive: true, isAvailable: true },
  ],
};

let tickets: KitchenTicket[];
let requests: KitchenCancelRequest[];

function kitchenPc(extra: Routes = {}): Routes {
  return {
    [`GET ${ALL}`]: () => ({ body: tickets }),
    'GET /api/v1/kitchen/changes': () => ({ body: requests }),
    'GET /api/v1/menu': () => ({ body: MENU }),
    ...extra,
  };
}

function renderKitchen(permissions = ['kitchen.view', 'kitchen.update']) {
  const session = makeSession({ id: 'u', username: 'ravi', fullName: 'Ravi Kumar', roleName: '', permissions }, vi.fn());
  return render(
    <SessionContext.Provider value={session}>
      <KitchenScreen onExit={vi.fn()} />
    </SessionContext.Provider>,
  );
}

const posts = (server: ReturnType<typeof fakeServer>) =>
  server.calls.filter((c) => c.method === 'POST').map((c) => [c.path, c.body]);

beforeEach(() => {
  beeps.count = 0;
  FakeSocket.all = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  setSessionToken('tok');
  tickets = [];
  requests = [];
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setSessionToken(null);
});

describe('KitchenScreen loading', () => {
  it('beeps for a new ticket or cancel request after the first answers, never for the first', async () => {
    tickets = [kticket({ id: 't1', ticketNumber: 1 })];
    requests = [kcancel({ id: 'c1' })];
    fakeServer(kitchenPc());
    renderKitchen();
    await screen.findByRole('article', { name: 'Ticket 1' });
    await screen.findByText('Cancel 1 × Masala dosa?');
    expect(beeps.count).toBe(0);

    tickets = [...tickets, kticket({ id: 't2', ticketNumber: 2 })];
    await notify('order.changed');
    await screen.findByRole('article', { name: 'Ticket 2' });
    expect(beeps.count).toBe(1);

    // A reload that brings nothing new stays quiet; a new cancel request beeps.
    await notify('order.changed');
    requests = [...requests, kcancel({ id: 'c2', itemName: 'Chai' })];
    await notify('order.changed');
    await screen.findByText('Cancel 1 × Chai?');
    expect(beeps.count).toBe(2);
  });

  it('keeps the tickets and the cancel requests shown when a reload fails, and says so', async () => {
    tickets = [kticket({ ticketNumber: 5 })];
    requests = [kcancel({ itemName: 'Vada' })];
    let down = false;
    const failing = () => (down ? envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.') : undefined);
    fakeServer(
      kitchenPc({
        [`GET ${ALL}`]: () => failing() ?? { body: tickets },
        'GET /api/v1/kitchen/changes': () => failing() ?? { body: requests },
      }),
    );
    renderKitchen();
    await screen.findByText('Cancel 1 × Vada?');
    down = true;
    await notify('order.changed');
    const alerts = await screen.findAllByRole('alert');
    expect(alerts.map((a) => a.textContent)).toEqual([
      'Cannot reach the main PC.',
      'Cancel requests could not be refreshed: Cannot reach the main PC.',
    ]);
    expect(screen.getByRole('article', { name: 'Ticket 5' })).toBeTruthy();
    expect(screen.getByText('Cancel 1 × Vada?')).toBeTruthy();
    down = false;
    await notify('order.changed');
    await waitFor(() => expect(screen.queryAllByRole('alert')).toEqual([]));
  });

  it('drops a tickets answer that comes back after the section changed', async () => {
    let releaseSlow!: () => void;
    tickets = [kticket({ ticketNumber: 1 })];
    fakeServer(
      kitchenPc({
        [`GET ${ALL}`]: () => new Promise((resolve) => (releaseSlow = () => resolve({ body: [kticket({ ticketNumber: 99 })] }))),
        'GET /api/v1/kitchen/tickets?section=s-tandoor&recentMinutes=30': () => ({ body: tickets }),
      }),
    );
    renderKitchen();
    const sections = within(await screen.findByRole('group', { name: 'Kitchen section' }));
    await sections.findByRole('button', { name: 'Tandoor' });
    expect(sections.getAllByRole('button').map((b) => b.textContent)).toEqual(['All', 'Main kitchen', 'Tandoor']);
    fireEvent.click(sections.getByRole('button', { name: 'Tandoor' }));
    await screen.findByRole('article', { name: 'Ticket 1' });
    releaseSlow();
    await act(() => Promise.resolve());
    expect(screen.queryByRole('article', { name: 'Ticket 99' })).toBeNull();
  });

  it('reloads every 15 s only while a ticket carries cancelled lines', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    tickets = [kticket()];
    const server = fakeServer(kitchenPc());
    renderKitchen();
    await screen.findByRole('article');
    const loads = () => server.paths().filter((p) => p === `GET ${ALL}`).length;
    await act(() => vi.advanceTimersByTimeAsync(31_000));
    expect(loads()).toBe(1);
    tickets = [kticket({ cancelledLines: [kline()] })];
    await notify('order.changed');
    await screen.findByText('Cancelled · do not make');
    const before = loads();
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(loads()).toBe(before + 2);
  });
});

describe('KitchenScreen clock', () => {
  it('ages the cards from the page clock each second: fresh, warm at 10 minutes, late at 20', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.setSystemTime(new Date('2026-12-14T12:09:58.500Z'));
    tickets = [kticket({ ticketNumber: 4, createdAt: '2026-12-14T12:00:00.000Z' })];
    requests = [kcancel({ requestedAt: '2026-12-14T12:05:00.000Z' })];
    fakeServer(kitchenPc());
    renderKitchen();
    const card = await screen.findByRole('article', { name: 'Ticket 4' });
    expect([card.className, card.querySelector('.kcard__age')!.textContent]).toEqual(['kcard kcard--fresh', '9 min']);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect([card.className, card.querySelector('.kcard__age')!.textContent]).toEqual(['kcard kcard--warm', '10 min']);
    expect(screen.getByText(/Priya Nair, 5 min ago/)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(card.className).toBe('kcard kcard--late');
  });
});

describe('KitchenScreen actions', () => {
  it('sends one request per merged line id, Start for the new lines, Ready per ticket with the section', async () => {
    const a = kline({ id: 'a', status: 'sent' });
    const b = kline({ id: 'b', status: 'sent' });
    const c = kline({ id: 'c', status: 'preparing', itemName: 'Vada' });
    tickets = [
      kticket({ id: 't1', displayGroup: 'g', ticketNumber: 3, lines: [a, c] }),
      kticket({ id: 't2', displayGroup: 'g', ticketNumber: 4, lines: [b] }),
    ];
    const server = fakeServer(
      kitchenPc({
        'POST /api/v1/kitchen/lines/a/status': () => ({ status: 204 }),
        'POST /api/v1/kitchen/lines/b/status': () => ({ status: 204 }),
        'POST /api/v1/kitchen/tickets/t1/status': () => ({ status: 204 }),
        'POST /api/v1/kitchen/tickets/t2/status': () => ({ status: 204 }),
      }),
    );
    renderKitchen();
    const card = within(await screen.findByRole('article', { name: 'Ticket 3 + 4' }));
    fireEvent.click(card.getByRole('button', { name: /2×.*Masala dosa.*New/ }));
    await waitFor(() => expect(posts(server)).toHaveLength(2));
    // The card's buttons wait until the reload after the tap came in.
    await waitFor(() => expect(card.getByRole('button', { name: 'Start' })).toHaveProperty('disabled', false));
    fireEvent.click(card.getByRole('button', { name: 'Start' }));
    await waitFor(() => expect(posts(server)).toHaveLength(4));
    expect(posts(server)).toEqual([
      ['/api/v1/kitchen/lines/a/status', { status: 'preparing' }],
      ['/api/v1/kitchen/lines/b/status', { status: 'preparing' }],
      ['/api/v1/kitchen/lines/a/status', { status: 'preparing' }],
      ['/api/v1/kitchen/lines/b/status', { status: 'preparing' }],
    ]);

    tickets = [
      kticket({ id: 't1', displayGroup: 'g', ticketNumber: 3, lines: [{ ...a, status: 'preparing' }, c] }),
      kticket({ id: 't2', displayGroup: 'g', ticketNumber: 4, lines: [{ ...b, status: 'ready' }] }),
    ];
    await notify('order.changed');
    fireEvent.click(await card.findByRole('button', { name: 'Ready' }));
    await waitFor(() => expect(posts(server)).toHaveLength(6));
    expect(posts(server).slice(4)).toEqual([
      ['/api/v1/kitchen/tickets/t1/status', { status: 'ready', section: null }],
      ['/api/v1/kitchen/tickets/t2/status', { status: 'ready', section: null }],
    ]);
  });

  it('a second tap while the first is on its way sends nothing; the card is live again once the reload came in', async () => {
    tickets = [kticket({ id: 't1', ticketNumber: 5, lines: [kline({ id: 'a', status: 'preparing', itemName: 'Vada' })] })];
    let answer: () => void = () => undefined;
    const server = fakeServer(
      kitchenPc({
        'POST /api/v1/kitchen/tickets/t1/status': () =>
          new Promise((resolve) => {
            answer = () => resolve({ status: 204 });
          }),
      }),
    );
    renderKitchen();
    const card = within(await screen.findByRole('article', { name: 'Ticket 5' }));
    const ready = card.getByRole('button', { name: 'Ready' });
    fireEvent.click(ready);
    await waitFor(() => expect(posts(server)).toHaveLength(1));
    expect(ready).toHaveProperty('disabled', true);
    expect(card.getByRole('button', { name: /Vada/ })).toHaveProperty('disabled', true);
    fireEvent.click(ready);
    fireEvent.click(card.getByRole('button', { name: /Vada/ }));
    await act(async () => answer());
    await waitFor(() => expect(card.getByRole('button', { name: 'Ready' })).toHaveProperty('disabled', false));
    expect(posts(server)).toEqual([['/api/v1/kitchen/tickets/t1/status', { status: 'ready', section: null }]]);
  });

  it('keeps a failed action’s message through the reload it causes', async () => {
    tickets = [kticket({ ticketNumber: 6, lines: [kline({ id: 'z', status: 'ready' })] })];
    const server = fakeServer(
      kitchenPc({
        'POST /api/v1/kitchen/lines/z/status': () => envelope(409, 'KITCHEN_CHANGED', 'This dish changed in the meantime.'),
      }),
    );
    renderKitchen();
    const card = within(await screen.findByRole('article', { name: 'Ticket 6' }));
    fireEvent.click(card.getByRole('button', { name: /Masala dosa/ }));
    await waitFor(() => expect(server.paths().filter((p) => p === `GET ${ALL}`)).toHaveLength(2));
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(screen.getByRole('alert').textContent).toBe('This dish changed in the meantime.');
  });

  it('answers cancel requests with the kitchen’s notes', async () => {
    requests = [kcancel({ id: 'c1', itemName: 'Vada' }), kcancel({ id: 'c2', itemName: 'Chai', kitchenStatus: 'ready' })];
    const server = fakeServer(
      kitchenPc({
        'POST /api/v1/kitchen/changes/c1/resolve': () => ({ status: 204 }),
        'POST /api/v1/kitchen/changes/c2/resolve': () => ({ status: 204 }),
      }),
    );
    renderKitchen();
    await screen.findByText('Cancel 1 × Chai?');
    const buttons = screen.getAllByRole('button', { name: /—/ });
    fireEvent.click(buttons[0]);
    fireEvent.click(buttons[3]);
    await waitFor(() => expect(posts(server)).toHaveLength(2));
    expect(posts(server)).toEqual([
      ['/api/v1/kitchen/changes/c1/resolve', { decision: 'accept', note: 'Stopped by the kitchen' }],
      ['/api/v1/kitchen/changes/c2/resolve', { decision: 'reject', note: 'Already made' }],
    ]);
  });

  it('is read-only without kitchen.update', async () => {
    tickets = [kticket({ ticketNumber: 8, lines: [kline({ status: 'sent' })] })];
    requests = [kcancel()];
    fakeServer(kitchenPc());
    renderKitchen(['kitchen.view']);
    const card = within(await screen.findByRole('article', { name: 'Ticket 8' }));
    expect((card.getByRole('button', { name: /Masala dosa/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(card.queryByRole('button', { name: 'Start' })).toBeNull();
    await screen.findByText('Cancel 1 × Masala dosa?');
    expect(screen.queryByRole('button', { name: /—/ })).toBeNull();
    // The stock count still shows: one active item out of stock.
    await waitFor(() => expect(screen.getByRole('button', { name: /Stock/ }).textContent).toBe('Stock1'));
  });
});
