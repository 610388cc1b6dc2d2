import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BillRequest } from '../api/contract/billRequests';
import { envelope, fakeServer } from '../../test/fakeServer';
import { fakeAudio } from '../../test/onlineFixtures';
import { withSession } from '../../test/orderFixtures';
import { setSignedIn } from '../owed/signedIn';
import { BillRequestsAlert } from './BillRequestsAlert';
import { requestAge } from './requestText';

const request = (id: string, fields: Partial<BillRequest> = {}): BillRequest => ({
  id,
  status: 'pending',
  orderId: `ord-${id}`,
  orderNumber: 1008,
  tableName: 'G3',
  requestedByName: 'Arjun Das',
  requestedAt: new Date(Date.now() - 90_000).toISOString(),
  itemCount: 5,
  amountMinor: 42000,
  acceptedByName: null,
  orderStatus: 'bill_requested',
  ...fields,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function mount(list: () => BillRequest[] | Promise<BillRequest[]>, permissions = ['bills.settle']) {
  const onOpen = vi.fn();
  const server = fakeServer({
    'GET /api/v1/bill-requests?status=active': async () => ({ body: await list() }),
  });
  const view = render(<BillRequestsAlert refreshKey={0} onOpen={onOpen} look="classic" />, { wrapper: withSession(permissions) });
  const refresh = (key: number) => view.rerender(<BillRequestsAlert refreshKey={key} onOpen={onOpen} look="classic" />);
  return { server, onOpen, refresh };
}

describe('BillRequestsAlert', () => {
  it('raises no pop-up for the requests already there; a later one pops up once with the chime', async () => {
    const audio = fakeAudio();
    let list = [request('a')];
    const { refresh } = mount(() => list);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('button', { name: /Bill requests/ }).textContent).toContain('1');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    list = [request('a'), request('b', { tableName: null, orderNumber: 1012 })];
    refresh(1);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const popup = screen.getByRole('alertdialog', { name: 'New bill request' });
    expect(popup.textContent).toContain('Bill requested · Table —');
    expect(popup.textContent).toContain('Order #1012 · 5 items · ₹420.00 · by Arjun Das');
    expect(audio.chimes()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(audio.chimes()).toBe(1);
  });

  it('an older answer that arrives last neither puts its list back nor rings again', async () => {
    const audio = fakeAudio();
    const answers: ((v: BillRequest[]) => void)[] = [];
    const { refresh } = mount(() => new Promise((resolve) => answers.push(resolve)));
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () => answers[0]([]));
    refresh(1);
    await act(() => vi.advanceTimersByTimeAsync(0));
    refresh(2);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () => answers[2]([request('a'), request('b')]));
    await act(async () => answers[1]([request('a')]));
    expect(audio.chimes()).toBe(1);
    expect(screen.getByRole('button', { name: /Bill requests/ }).textContent).toContain('2');
  });

  it('a request another cashier took shows the main PC’s message and loads again; a free one opens its order', async () => {
    fakeAudio();
    let taken = true;
    const onOpen = vi.fn();
    const server = fakeServer({
      'GET /api/v1/bill-requests?status=active': () => ({ body: [request('a', { status: 'accepted', acceptedByName: 'Vikram' }), request('b')] }),
      'POST /api/v1/bill-requests/a/accept': () => (taken ? envelope(409, 'BILL_REQUEST_TAKEN', 'Vikram is already making this bill.') : { status: 204 }),
    });
    render(<BillRequestsAlert refreshKey={0} onOpen={onOpen} look="classic" />, { wrapper: withSession(['bills.settle']) });
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: /Bill requests/ }));
    const list = screen.getByRole('region', { name: 'Bill requests' });
    expect(list.textContent).toContain('Being billed by Vikram');
    expect(list.textContent).toContain('Bill requested');
    // Only the waiting one can be turned down.
    expect(screen.getAllByRole('button', { name: 'Reject' })).toHaveLength(1);

    const before = server.calls.length;
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'OPEN & GENERATE BILL' })[0]));
    expect(screen.getByRole('alert').textContent).toBe('Vikram is already making this bill.');
    expect(server.paths().slice(before)).toEqual(['POST /api/v1/bill-requests/a/accept', 'GET /api/v1/bill-requests?status=active']);
    expect(onOpen).not.toHaveBeenCalled();

    taken = false;
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'OPEN & GENERATE BILL' })[0]));
    expect(onOpen).toHaveBeenCalledWith('ord-a');
    expect(screen.queryByRole('region', { name: 'Bill requests' })).toBeNull();
  });

  // After a lost answer the list says who took it: this cashier is done, another cashier first is said.
  it.each([
    ['taken by this cashier: opens the order, no failure', 'Priya', null],
    ['taken first by another cashier: said, the order not opened', 'Vikram', 'Vikram is already making this bill.'],
  ])('an accept whose answer was lost, %s', async (_name, takenBy, told) => {
    fakeAudio();
    setSignedIn({ id: 'u-priya', name: 'Priya' });
    let accepted = false;
    const onOpen = vi.fn();
    const server = fakeServer({
      'GET /api/v1/bill-requests?status=active': () => ({ body: [accepted ? request('a', { status: 'accepted', acceptedByName: takenBy }) : request('a')] }),
      'POST /api/v1/bill-requests/a/accept': () => {
        accepted = true;
        return envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
      },
    });
    render(<BillRequestsAlert refreshKey={0} onOpen={onOpen} look="classic" />, { wrapper: withSession(['bills.settle']) });
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: /Bill requests/ }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'OPEN & GENERATE BILL' })));
    if (told === null) {
      expect(onOpen).toHaveBeenCalledWith('ord-a');
      expect(screen.queryByRole('alert')).toBeNull();
    } else {
      expect(onOpen).not.toHaveBeenCalled();
      expect(screen.getByText(told)).toBeTruthy();
    }
    expect(server.paths().filter((p) => p.startsWith('POST'))).toEqual(['POST /api/v1/bill-requests/a/accept']);
    setSignedIn(null);
  });

  it('rejects only with a reason typed at the prompt', async () => {
    fakeAudio();
    const answers = [null, '', 'Guests ordered dessert'];
    const prompt = vi.fn(() => answers.shift() ?? null);
    vi.stubGlobal('prompt', prompt);
    const routes = { rejected: [] as unknown[] };
    const server = fakeServer({
      'GET /api/v1/bill-requests?status=active': () => ({ body: [request('a')] }),
      'POST /api/v1/bill-requests/a/reject': (body) => {
        routes.rejected.push(body);
        return { status: 204 };
      },
    });
    render(<BillRequestsAlert refreshKey={0} onOpen={() => undefined} look="modern" />, { wrapper: withSession(['bills.settle']) });
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Bill requests, 1 pending' }));
    for (let i = 0; i < 3; i += 1) await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Reject' })));
    expect(prompt).toHaveBeenCalledWith('Reject the bill request for Table G3? Reason:', '');
    expect(routes.rejected).toEqual([{ reason: 'Guests ordered dessert' }]);
    expect(server.paths().filter((p) => p.startsWith('GET')).length).toBe(2);
  });

  it('shows nothing and asks nothing for a user who does not settle bills', async () => {
    const { server } = mount(() => [request('a')], ['orders.create']);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(server.calls).toEqual([]);
    expect(screen.queryByRole('button')).toBeNull();
  });
});

it.each([
  [29_000, 'just now'],
  [30_000, '1 min ago'],
  [89_000, '1 min ago'],
  [90_000, '2 min ago'],
  [-5_000, 'just now'],
])('a request %i ms old reads “%s”', (age, text) => {
  const now = new Date('2026-12-14T13:00:00Z');
  expect(requestAge(new Date(now.getTime() - age).toISOString(), now)).toBe(text);
});
