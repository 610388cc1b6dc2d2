import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Reservation, WaitingEntry } from '../api/contract/reservations';
import { fakeServer } from '../../test/fakeServer';
import { withSession } from '../../test/orderFixtures';
import { booking, floor, openOrder, table } from '../../test/tableFixtures';
import { ReservationForm } from './ReservationForm';
import { ReservedTableDialog } from './ReservedTableDialog';
import { bookingDay, bookingTime } from '../tables/times';
import { bookingMoment, bookingSince, defaultBookingTime, guestCount, isBookingFor, isWaitingFor, madeSince, movedAsAsked, waitingSince, waitingUnread } from './rules';
import { WaitingList } from './WaitingList';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const at = (h: number, m: number, s = 0) => new Date(2026, 11, 14, h, m, s);

describe('booking rules', () => {
  it.each([
    [at(14, 10), at(15, 30)],
    [at(14, 0), at(15, 0)],
    [at(14, 0, 1), at(15, 30)],
    [at(14, 30), at(15, 30)],
    [at(23, 40), new Date(2026, 11, 15, 1, 0)],
  ])('at %s a new booking proposes %s', (now, proposed) => {
    expect(defaultBookingTime(now)).toEqual(proposed);
  });

  it('reads the typed local date and time as a moment in UTC, or nothing', () => {
    expect(bookingMoment('2026-12-14', '19:30')).toBe(at(19, 30).toISOString());
    expect(bookingMoment('', '19:30')).toBeNull();
    expect(bookingMoment('2026-02-31', '19:30')).toBeNull();
    expect(bookingMoment('2026-12-14', '25:00')).toBeNull();
  });

  it.each([
    ['', null],
    ['0', null],
    ['1', 1],
    [' 12 ', 12],
    ['100', 100],
    ['101', null],
    ['2.5', null],
  ])('guests typed as “%s” read %s', (text, count) => {
    expect(guestCount(text)).toBe(count);
  });

  // After a lost answer: the entry the add made is one that matches and was not listed before.
  const entry = (id: string, fields: Partial<WaitingEntry> = {}): WaitingEntry => ({
    id,
    tokenNo: 5,
    guestName: 'Lost Answer Party',
    partySize: 3,
    phone: '',
    notes: 'high chair',
    status: 'waiting',
    createdAt: '2026-12-14T12:00:00Z',
    tableName: null,
    ...fields,
  });
  const body = { guestName: 'Lost Answer Party ', partySize: 3, phone: '', notes: ' high chair' };
  it.each([
    ['a new entry as typed (the main PC trims)', [entry('w1'), entry('w9')], 'w9'],
    ['only the entry that was listed before', [entry('w1')], null],
    ['a new entry for another party size', [entry('w1'), entry('w9', { partySize: 4 })], null],
    ['a new entry with other notes', [entry('w1'), entry('w9', { notes: '' })], null],
  ])('a lost add shows as %s', (_name, list, made) => {
    expect(madeSince(list, new Set(['w1']), (w) => isWaitingFor(w, body))[0]?.id ?? null).toBe(made);
  });

  it.each([
    ['nothing new for this party: not made', [entry('w1')], [entry('w1'), entry('w8', { partySize: 5 })], 'nothing', null],
    // Another station may have added the same party meanwhile: even one is listed, never taken as this add.
    ['exactly one new token for it: listed', [entry('w1')], [entry('w1'), entry('w9', { tokenNo: 9 })], 'unsure', 'Since you pressed: #9 Lost Answer Party · 3 guests, by this press or at another station.'],
    [
      'two new tokens for it: both listed',
      [entry('w1')],
      [entry('w1'), entry('w9', { tokenNo: 9 }), entry('w10', { tokenNo: 10 })],
      'unsure',
      'Since you pressed: #9 Lost Answer Party · 3 guests, #10 Lost Answer Party · 3 guests, by this press or at another station.',
    ],
  ] as const)('after a lost add, %s', (_name, before, now, kind, told) => {
    const seen = waitingSince(before, now, body);
    expect(seen.kind).toBe(kind);
    if (seen.kind === 'unsure') expect(seen.told).toBe(told);
  });

  it('after a lost add of guests with no name nor phone, one new token like them is listed, not taken as this add: another station’s guests look the same', () => {
    const guests = { ...body, guestName: '' };
    const seen = waitingSince([entry('w1')], [entry('w1'), entry('w9', { guestName: '', tokenNo: 9 })], guests);
    expect(seen).toEqual({ kind: 'unsure', told: 'Since you pressed: #9 Guest · 3 guests, by this press or at another station.' });
  });

  it('a list that cannot be read after a lost add says what stood at the press', () => {
    expect(waitingUnread([entry('w1'), entry('w2', { status: 'seated' })])).toBe('1 waiting when you pressed; what the list holds now could not be read.');
  });

  it.each([
    ['seated at the table asked for', { status: 'seated', tableName: 'T1' }, 'seated', 'T1', true],
    // Another station seated the same guests elsewhere while this move was dropped.
    ['seated at another table', { status: 'seated', tableName: 'F4' }, 'seated', 'T1', false],
    ['seated, the table asked for unknown', { status: 'seated', tableName: 'T1' }, 'seated', null, false],
    ['called as asked', { status: 'called', tableName: null }, 'called', null, true],
    ['still waiting', { status: 'waiting', tableName: null }, 'called', null, false],
  ] as const)('a token read back %s: %s', (_name, read, status, table, moved) => {
    expect(movedAsAsked(read, status, table)).toBe(moved);
  });

  it('tells a booking by its table, moment, guests and texts', () => {
    const saved = { id: 'r9', tableId: 't1', tableName: 'T1', floorName: 'Hall', customerName: 'Meera', phone: '98765', guests: 4, reservedFor: '2026-12-14T14:30:00.000Z', notes: '', status: 'booked' as const };
    const typed = { tableId: 't1', customerName: 'Meera ', phone: '98765', guests: 4, reservedFor: '2026-12-14T14:30:00Z', notes: '' };
    expect(isBookingFor(saved, typed)).toBe(true);
    expect(isBookingFor(saved, { ...typed, reservedFor: '2026-12-14T15:00:00Z' })).toBe(false);
    expect(isBookingFor(saved, { ...typed, tableId: 't2' })).toBe(false);
    // After a lost answer a booking like it since the press is listed, never taken as this press's: another station may have booked the same.
    expect(bookingSince([], [saved], typed, new Date('2026-12-14T10:00:00Z'))).toEqual({
      kind: 'unsure',
      told: `Since you pressed: Meera at T1, ${bookingTime(saved.reservedFor)} ${bookingDay(saved.reservedFor, new Date('2026-12-14T10:00:00Z'))}, 4 guests, by this press or at another station.`,
    });
    expect(bookingSince([saved], [saved], typed)).toEqual({ kind: 'nothing' });
  });
});

const FLOORS = [floor('hall', [table('t1'), table('t2', { openOrder: openOrder() }), table('t3', { parentTableId: 't1' })], { name: 'Main Hall' })];

describe('ReservationForm', () => {
  it('proposes the next half hour plus one hour and sends the typed moment in UTC', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(at(14, 10));
    const server = fakeServer({ 'GET /api/v1/reservations': () => ({ body: [] }), 'POST /api/v1/reservations': () => ({ body: {} }) });
    const onSaved = vi.fn();
    render(<ReservationForm floors={FLOORS} reservation={null} tableId="t2" onClose={() => undefined} onSaved={onSaved} />, { wrapper: withSession(['reservations.manage']) });
    expect((screen.getByLabelText('Time') as HTMLInputElement).value).toBe('15:30');
    expect((screen.getByLabelText('Date') as HTMLInputElement).value).toBe('2026-12-14');
    // The part of a shared table is not offered.
    expect(within(screen.getByLabelText('Table')).queryByRole('option', { name: /T3/ })).toBeNull();
    fireEvent.change(screen.getByLabelText('Customer name'), { target: { value: 'Sunita' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Book table' })));
    expect(server.paths()).toEqual(['GET /api/v1/reservations', 'POST /api/v1/reservations']);
    expect(server.calls[1].body).toEqual({ tableId: 't2', customerName: 'Sunita', phone: '', guests: 2, reservedFor: at(15, 30).toISOString(), notes: '' });
    expect(onSaved).toHaveBeenCalled();
  });

  it.each([
    ['Date', '', 'Choose a date and a time for the booking.'],
    ['Guests', '', 'Enter the number of guests, from 1 to 100.'],
    ['Guests', '0', 'Enter the number of guests, from 1 to 100.'],
  ])('with %s “%s” sends nothing and stays editable', async (label, value, message) => {
    const server = fakeServer({});
    render(<ReservationForm floors={FLOORS} reservation={null} onClose={() => undefined} onSaved={() => undefined} />, { wrapper: withSession(['reservations.manage']) });
    fireEvent.change(screen.getByLabelText(label), { target: { value } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Book table' })));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(server.calls).toEqual([]);
    expect(screen.getByRole('button', { name: 'Book table' })).toHaveProperty('disabled', false);
  });

  it('another station’s same booking, made after the form opened, is not taken for a press whose answer was lost', async () => {
    const typed = { tableId: 't1', customerName: 'Leela', phone: '', guests: 2, notes: '' };
    let theirs: Reservation | null = null;
    const server = fakeServer({
      'GET /api/v1/reservations': () => ({ body: theirs ? [theirs] : [] }),
      'POST /api/v1/reservations': () => ({ status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } }),
    });
    const onSaved = vi.fn();
    render(<ReservationForm floors={FLOORS} reservation={null} tableId="t1" onClose={() => undefined} onSaved={onSaved} />, { wrapper: withSession(['reservations.manage']) });
    fireEvent.change(screen.getByLabelText('Customer name'), { target: { value: 'Leela' } });
    const moment = bookingMoment((screen.getByLabelText('Date') as HTMLInputElement).value, (screen.getByLabelText('Time') as HTMLInputElement).value)!;
    theirs = { id: 'r-theirs', tableName: 'T1', floorName: 'Main Hall', status: 'booked', reservedFor: moment, ...typed };
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Book table' })));
    expect(screen.getByRole('alert').textContent).toBe('Cannot reach the main PC.');
    expect(onSaved).not.toHaveBeenCalled();
    expect(server.paths()).toEqual(['GET /api/v1/reservations', 'POST /api/v1/reservations', 'GET /api/v1/reservations']);
  });

  it('sends no booking when the list cannot be read at the press', async () => {
    const server = fakeServer({ 'GET /api/v1/reservations': () => ({ status: 0 }) });
    render(<ReservationForm floors={FLOORS} reservation={null} tableId="t1" onClose={() => undefined} onSaved={() => undefined} />, { wrapper: withSession(['reservations.manage']) });
    fireEvent.change(screen.getByLabelText('Customer name'), { target: { value: 'Leela' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Book table' })));
    expect(screen.getByRole('alert').textContent).toMatch(/^Nothing was sent: this station could not read the current state from the main PC\./);
    expect(server.paths()).toEqual(['GET /api/v1/reservations']);
  });

  it('shows the main PC’s field messages joined', async () => {
    fakeServer({ 'GET /api/v1/reservations': () => ({ body: [] }), 'POST /api/v1/reservations': () => ({ status: 422, body: { error: { code: 'VALIDATION_FAILED', message: 'Check the marked fields and try again.', fields: { tableId: 'Choose a table.', customerName: 'Required.' } } } }) });
    render(<ReservationForm floors={FLOORS} reservation={null} onClose={() => undefined} onSaved={() => undefined} />, { wrapper: withSession(['reservations.manage']) });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Book table' })));
    expect(screen.getByRole('alert').textContent).toBe('Choose a table. Required.');
  });
});

const entry = (fields: Partial<WaitingEntry>): WaitingEntry => ({
  id: 'w1',
  tokenNo: 4,
  guestName: '',
  partySize: 1,
  phone: '',
  notes: '',
  status: 'waiting',
  createdAt: new Date(Date.now() - 125_000).toISOString(),
  tableName: null,
  ...fields,
});

describe('WaitingList', () => {
  it('shows the cards, asks before taking a token off, and offers no seat without a free table', async () => {
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    const server = fakeServer({
      'GET /api/v1/waiting': () => ({ body: [entry({}), entry({ id: 'w2', tokenNo: 2, status: 'seated', guestName: 'Kiran', partySize: 4, tableName: 'T3' })] }),
    });
    const busy = [floor('hall', [table('t2', { openOrder: openOrder() })])];
    render(<WaitingList floors={busy} refreshKey={0} />, { wrapper: withSession(['reservations.manage']) });
    const card = (await screen.findByLabelText('Token 4')).closest('li')!;
    expect(card.textContent).toContain('Guest1 guest');
    expect(card.textContent).toContain('2 min');
    expect(screen.getByText('1 waiting')).toBeTruthy();
    expect(screen.getByText('Done in the last hours (1)')).toBeTruthy();
    expect(screen.getByText('#2 Kiran · 4 guests · Seated at T3')).toBeTruthy();

    await act(async () => fireEvent.click(within(card).getByRole('button', { name: 'Cancel' })));
    expect(confirm).toHaveBeenCalledWith('Take token 4 off the list?');
    expect(server.paths().filter((p) => p.startsWith('POST'))).toEqual([]);

    fireEvent.click(within(card).getByRole('button', { name: 'Seat' }));
    const dialog = screen.getByRole('dialog', { name: 'Seat token 4' });
    expect(within(dialog).getByText('There is no free table right now.')).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Seat them' })).toHaveProperty('disabled', true);
  });

  it('shows nothing while the list cannot be read', async () => {
    const server = fakeServer({ 'GET /api/v1/waiting': () => ({ status: 500, body: 'down' }) });
    const { container } = render(<WaitingList floors={[]} refreshKey={0} />, { wrapper: withSession(['reservations.manage']) });
    await vi.waitFor(() => expect(server.calls.length).toBe(1));
    expect(container.textContent).toBe('');
  });
});

describe('ReservedTableDialog', () => {
  const booked = { ...table('t11', { name: 'T11' }), reservation: booking({ customerName: 'Meera', guests: 4, notes: 'Window side' }) };

  it('offers the orders and the cancel by permission; cancelling asks first and reports the change', async () => {
    vi.stubGlobal('confirm', vi.fn(() => true));
    const server = fakeServer({ 'POST /api/v1/reservations/r1/status': () => ({ body: {} }) });
    const actions = { onSeat: vi.fn(), onOrderAnyway: vi.fn(), onChanged: vi.fn(), onClose: vi.fn() };
    const { unmount } = render(<ReservedTableDialog table={booked} {...actions} />, { wrapper: withSession(['orders.create', 'reservations.manage']) });
    expect(screen.getByRole('dialog', { name: 'T11 is reserved' }).textContent).toContain('“Window side”');
    fireEvent.click(screen.getByRole('button', { name: 'Seat Meera & start order' }));
    expect(actions.onSeat).toHaveBeenCalledWith(booked.reservation);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel reservation' })));
    expect(server.calls[0].body).toEqual({ status: 'cancelled' });
    expect(actions.onChanged).toHaveBeenCalled();
    unmount();

    render(<ReservedTableDialog table={booked} {...actions} />, { wrapper: withSession(['reservations.manage']) });
    expect(screen.queryByRole('button', { name: /start order|another order/ })).toBeNull();
  });
});
