import type { BookingRecord } from '../model/bookings.ts';
import type { CustomerRecord } from '../model/customers.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { seeded } from './random.ts';

type CustomerSpec = Partial<CustomerRecord> & Pick<CustomerRecord, 'name'>;

function addCustomer(r: Restaurant, given: CustomerSpec): CustomerRecord {
  const record: CustomerRecord = {
    id: r.nextId('cust'),
    phone: null,
    email: null,
    address: null,
    notes: null,
    birthday: null,
    anniversary: null,
    priceTypeId: null,
    creditEnabled: false,
    creditLimitMinor: null,
    balanceMinor: 0,
    earlierOrders: 0,
    createdAt: r.clock.now() - 90 * 24 * 60 * 60 * 1000,
    ...given,
  };
  r.customers.push(record);
  return record;
}

const digits = (text: string | null) => (text ?? '').replace(/\D/gu, '');

/** Orders taken for someone in the book carry the book's customer (matched by phone). */
function linkOrders(r: Restaurant): void {
  for (const order of r.orders.values()) {
    const phone = digits(order.customerPhone);
    const customer = phone ? r.customers.find((c) => digits(c.phone) === phone) : undefined;
    if (!customer) continue;
    order.customerId = customer.id;
    order.customerCredit = customer.creditEnabled;
  }
}

const MINUTE = 60_000;
/** The next full half hour from now, plus `minutes`. */
const slot = (r: Restaurant, minutes: number) => Math.ceil(r.clock.now() / (30 * MINUTE)) * 30 * MINUTE + minutes * MINUTE;

function addBooking(r: Restaurant, given: Omit<BookingRecord, 'id' | 'status' | 'orderId' | 'phone' | 'notes'> & Partial<BookingRecord>): void {
  r.bookings.push({ id: r.nextId('res'), status: 'booked', orderId: null, phone: null, notes: null, ...given });
}

/** Saffron Table's regulars, its riders and tonight's bookings. */
export function seedDemoPeople(r: Restaurant): void {
  addCustomer(r, { name: 'Kavya Menon', phone: '98450 12345', email: 'kavya.menon@example.in', address: '21, 1st Main, Indiranagar', creditEnabled: true, creditLimitMinor: 500000, balanceMinor: 120000, earlierOrders: 14 });
  addCustomer(r, { name: 'Rahul Verma', phone: '99000 11223', earlierOrders: 3 });
  addCustomer(r, { name: 'Sneha Iyer', phone: '98860 44556', address: '4th Cross, 6th Block, Koramangala', creditEnabled: true, earlierOrders: 1 });
  addCustomer(r, { name: 'Arjun Shetty', phone: '97411 90876', notes: 'Orders for the office on Fridays', priceTypeId: 'pt-corporate', earlierOrders: 22 });
  addCustomer(r, { name: 'Meera Pillai', phone: '98440 77881', birthday: '07-14' });
  addCustomer(r, { name: 'Farhan Qureshi', phone: '90080 55432', address: 'Flat 302, Prestige Shantiniketan, Whitefield' });

  r.deliveryPersons.push(
    { id: r.nextId('rider'), name: 'Ramesh', phone: '98765 00011', isActive: true, cashHeld: [] },
    { id: r.nextId('rider'), name: 'Suresh', phone: '98765 00022', isActive: true, cashHeld: [] },
    { id: r.nextId('rider'), name: 'Imran', phone: null, isActive: false, cashHeld: [] },
  );
  linkOrders(r);
  const sneha = [...r.orders.values()].find((o) => o.status === 'open' && o.orderType === 'delivery' && o.customerName === 'Sneha Iyer');
  if (sneha) {
    sneha.deliveryPersonId = 'rider-1';
    sneha.deliveryPersonName = 'Ramesh';
  }

  addBooking(r, { tableId: 't-hall-11', customerName: 'Meera Pillai', phone: '98440 77881', guests: 4, reservedFor: slot(r, 30), notes: 'Window side, a cake at dessert' });
  addBooking(r, { tableId: 't-family-3', customerName: 'Anand Rao', guests: 8, reservedFor: slot(r, 150) });
  addBooking(r, { tableId: 't-garden-7', customerName: 'Farhan Qureshi', phone: '90080 55432', guests: 2, reservedFor: slot(r, 24 * 60) });
  addBooking(r, { tableId: 't-garden-5', customerName: 'Lakshmi Narayan', guests: 6, reservedFor: slot(r, -120), status: 'seated' });
}

const FIRST = ['Aarav', 'Diya', 'Ishaan', 'Meera', 'Kabir', 'Ananya', 'Rohan', 'Saanvi', 'Vihaan', 'Tara', 'Aditya', 'Nisha', 'Farah', 'Joseph', 'Gurpreet'];
const LAST = ['Sharma', 'Reddy', 'Iyer', 'Patel', 'Singh', 'Nair', 'Gupta', 'Khan', 'Das', 'Joshi', 'Fernandes', 'Menon'];

/** A busy restaurant's book: 400 customers, six riders and a few bookings on free tables. */
export function seedLargePeople(r: Restaurant): void {
  const rand = seeded(1800);
  for (let i = 0; i < 400; i += 1) {
    const credit = rand.chance(0.15);
    addCustomer(r, {
      name: `${rand.pick(FIRST)} ${rand.pick(LAST)}`,
      phone: `9${rand.int(100000000, 999999999)}`,
      address: rand.chance(0.5) ? `${rand.int(1, 400)}, ${rand.int(1, 20)}th Cross, HSR Layout` : null,
      creditEnabled: credit,
      creditLimitMinor: credit && rand.chance(0.5) ? rand.int(2, 20) * 100000 : null,
      balanceMinor: credit ? rand.int(0, 40) * 10000 : 0,
      earlierOrders: rand.int(0, 40),
    });
  }
  for (const name of ['Ramesh', 'Suresh', 'Imran', 'Deepak', 'Salim', 'Vinod']) {
    r.deliveryPersons.push({ id: r.nextId('rider'), name, phone: `98765 ${rand.int(10000, 99999)}`, isActive: name !== 'Imran', cashHeld: [] });
  }
  linkOrders(r);
  const free = r.tables.filter((t) => t.isActive && r.floors.find((f) => f.id === t.floorId)?.kind === 'dine_in' && ![...r.orders.values()].some((o) => o.status === 'open' && o.tableId === t.id));
  for (const [i, table] of free.filter((_, i) => i % 7 === 3).entries()) {
    addBooking(r, { tableId: table.id, customerName: `${rand.pick(FIRST)} ${rand.pick(LAST)}`, guests: rand.int(2, 8), reservedFor: slot(r, 30 * (i + 1)) });
  }
}
