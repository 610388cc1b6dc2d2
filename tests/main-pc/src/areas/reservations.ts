import type { Reservation, ReservationStatus } from '../../../../web/src/api/contract/index.ts';
import type { Body } from '../body.ts';
import { fail, notFound } from '../errors.ts';
import type { BookingRecord } from '../model/bookings.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { Api, Ctx } from '../rules.ts';

const STATUSES: readonly ReservationStatus[] = ['booked', 'seated', 'cancelled', 'no_show'];
/** Bookings of earlier days drop off the list once they are this old. */
const SHOWN_AFTER_MS = 12 * 60 * 60 * 1000;

function reservationOf(r: Restaurant, b: BookingRecord): Reservation {
  const table = r.tables.find((t) => t.id === b.tableId);
  const floor = table ? r.floors.find((f) => f.id === table.floorId) : undefined;
  return {
    id: b.id,
    tableId: b.tableId,
    tableName: table?.name ?? '',
    floorName: floor?.name ?? '',
    customerName: b.customerName,
    phone: b.phone ?? '',
    guests: b.guests,
    reservedFor: r.clock.iso(b.reservedFor),
    notes: b.notes ?? '',
    status: b.status,
  };
}

/** The reservation body of a new or changed booking. */
function readBooking(ctx: Ctx<unknown>, b: Body) {
  const tableId = b.text('tableId', { required: true });
  const customerName = b.text('customerName', { required: true, max: 80 }).trim();
  const phone = b.text('phone', { max: 20 }).trim();
  const guests = b.int('guests', { min: 1, max: 100 });
  const when = b.text('reservedFor', { required: true });
  const reservedFor = Date.parse(when);
  if (when !== '' && Number.isNaN(reservedFor)) b.invalid('reservedFor', 'Choose a date and a time.');
  const notes = b.text('notes', { max: 300 }).trim();
  const table = ctx.r.tables.find((t) => t.id === tableId && t.isActive && !t.parentTableId);
  const floor = table && ctx.r.floors.find((f) => f.id === table.floorId);
  if (tableId !== '' && (!table || floor?.kind !== 'dine_in')) b.invalid('tableId', 'Choose a table.');
  b.done();
  return { tableId, customerName, phone: phone || null, guests, reservedFor, notes: notes || null };
}

function changed(ctx: Ctx<unknown>, b: BookingRecord): Reservation {
  ctx.changed('tables.changed', b.tableId);
  return reservationOf(ctx.r, b);
}

/** Tables booked for later: the list, new bookings, changes, and the booking's end (seated, no-show, cancelled). */
export function reservationsArea(api: Api): void {
  api.get('/api/v1/reservations', {}, (ctx): Reservation[] => {
    const since = ctx.now - SHOWN_AFTER_MS;
    return ctx.r.bookings
      .filter((b) => b.status === 'booked' || b.reservedFor >= since)
      .sort((a, b) => a.reservedFor - b.reservedFor)
      .map((b) => reservationOf(ctx.r, b));
  });

  api.post('/api/v1/reservations', { permission: 'reservations.manage' }, (ctx): Reservation => {
    const booking: BookingRecord = { id: ctx.r.nextId('res'), status: 'booked', orderId: null, ...readBooking(ctx, ctx.body) };
    ctx.r.bookings.push(booking);
    return changed(ctx, booking);
  });

  const findBooking = (ctx: Ctx<{ id: string }>) => ctx.r.bookings.find((b) => b.id === ctx.params.id) ?? notFound('This booking does not exist.');

  api.put('/api/v1/reservations/:id', { permission: 'reservations.manage' }, (ctx): Reservation => {
    const booking = findBooking(ctx);
    const fields = readBooking(ctx, ctx.body);
    if (booking.status !== 'booked') fail(409, 'BOOKING_CLOSED', `This booking is ${booking.status.replace('_', '-')} already.`);
    const before = booking.tableId;
    Object.assign(booking, fields);
    if (before !== booking.tableId) ctx.changed('tables.changed', before);
    return changed(ctx, booking);
  });

  // What each booking holds, with the order that seated it, for tests that count them.
  api.get('/dev/bookings', { access: 'open' }, (ctx) => ctx.r.bookings.map(({ id, tableId, customerName, status, orderId }) => ({ id, tableId, customerName, status, orderId })));

  api.post('/api/v1/reservations/:id/status', { permission: 'reservations.manage' }, (ctx): Reservation => {
    const booking = findBooking(ctx);
    const status = ctx.body.oneOf('status', STATUSES);
    const orderId = ctx.body.optText('orderId');
    ctx.body.done();
    if (orderId && !ctx.r.orders.has(orderId)) fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { orderId: 'No such order.' });
    if (booking.status !== 'booked') fail(409, 'BOOKING_CLOSED', `This booking is ${booking.status.replace('_', '-')} already.`);
    booking.status = status;
    if (status === 'seated' && orderId) booking.orderId = orderId;
    return changed(ctx, booking);
  });
}
