import type { Customer, CustomerAnswer, DeliveryPerson, Order, RiderCash } from '../../../../web/src/api/contract/index.ts';
import type { Body } from '../body.ts';
import { fail } from '../errors.ts';
import {
  attachCustomer,
  customerView,
  deliveryPersonView,
  findCustomer,
  findDeliveryPerson,
  riderCashView,
  searchCustomers,
  type CustomerRecord,
} from '../model/customers.ts';
import { findOrder, orderView, type OrderRecord } from '../model/orders.ts';
import type { Api, Ctx } from '../rules.ts';

/** Who may read the customer book: anyone who takes orders, bills them or keeps the book. */
const BOOK_READERS = ['customers.manage', 'orders.create', 'orders.modify', 'bills.settle'] as const;
/** Who may change the people of an order. */
const ORDER_PEOPLE = ['orders.modify', 'bills.settle'] as const;

const PHONE = /^[0-9+()\-\s]*$/u;
const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/u;

/** "YYYY-MM-DD", or "MM-DD" when the year is not known; the day must exist. */
export function readDay(text: string): boolean {
  const match = /^(?:(\d{4})-)?(\d{2})-(\d{2})$/u.exec(text);
  if (!match) return false;
  const year = match[1] ? Number(match[1]) : 2000; // a leap year, so 02-29 stands without a year
  const month = Number(match[2]);
  const day = Number(match[3]);
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

function optDay(b: Body, name: string): string | null {
  const value = b.optText(name, { max: 10 })?.trim() ?? null;
  if (value !== null && !readDay(value)) b.invalid(name, 'Write it as YYYY-MM-DD, or MM-DD without the year.');
  return value;
}

/** Reads a new customer; credit members need customers.credit and a rate orders.price_type. */
function readCustomer(ctx: Ctx<unknown>): Omit<CustomerRecord, 'id' | 'createdAt'> {
  const b = ctx.body;
  const trimmed = (name: string, max: number) => b.optText(name, { max })?.trim() ?? null;
  const name = b.text('name', { required: true, max: 80 }).trim();
  const phone = trimmed('phone', 30);
  if (phone && !PHONE.test(phone)) b.invalid('phone', 'Use digits, spaces, +, - and brackets only.');
  const email = trimmed('email', 120);
  if (email && !EMAIL.test(email)) b.invalid('email', 'Enter an email address like name@example.com.');
  const record = {
    name,
    phone,
    email,
    address: trimmed('address', 300),
    notes: trimmed('notes', 300),
    birthday: optDay(b, 'birthday'),
    anniversary: optDay(b, 'anniversary'),
    priceTypeId: null as string | null,
    creditEnabled: false,
    creditLimitMinor: null as number | null,
    balanceMinor: 0,
    earlierOrders: 0,
  };

  const priceTypeId = b.optText('priceTypeId');
  if (priceTypeId !== null) {
    if (!ctx.r.menu.priceTypes.some((p) => p.id === priceTypeId && p.isActive)) b.invalid('priceTypeId', 'Choose one of the customer types.');
    record.priceTypeId = priceTypeId;
  }

  const credit = ['creditEnabled', 'creditLimitMinor', 'noCreditLimit'].some((k) => b.raw[k] !== undefined);
  if (credit) {
    record.creditEnabled = b.bool('creditEnabled');
    const limit = b.optInt('creditLimitMinor', { min: 0, max: 1_000_000_000 }) ?? null;
    const noLimit = b.bool('noCreditLimit');
    if (record.creditEnabled && limit === null && !noLimit) b.invalid('creditLimitMinor', 'Enter a credit limit, or choose no limit.');
    if (limit !== null && noLimit) b.invalid('creditLimitMinor', 'Give a credit limit or no limit, not both.');
    record.creditLimitMinor = record.creditEnabled ? limit : null;
  }
  b.done();
  // Rights are checked on what was asked, after the fields are known to be sound.
  if (priceTypeId !== null) ctx.require('orders.price_type');
  if (credit) ctx.require('customers.credit');
  return record;
}

/** The order's people may change while it is open. */
function assertOpen(order: OrderRecord): void {
  if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
}

function assertDelivery(order: OrderRecord): void {
  if (order.orderType !== 'delivery') fail(409, 'NOT_DELIVERY', 'Only a delivery order has a delivery person and a payment collection.');
}

/** The id member of a body that may also be null ("take it off"). */
function idOrNull(b: Body, name: string): string | null {
  if (b.raw[name] === null) return null;
  if (b.raw[name] === undefined) {
    b.invalid(name, 'Required (null to take it off).');
    return null;
  }
  return b.text(name, { required: true, max: 100 });
}

/** The customer book, the delivery persons with the cash they hold, and the people of an order. */
export function customersArea(api: Api): void {
  api.get('/api/v1/customers', { permission: BOOK_READERS }, (ctx): Customer[] =>
    searchCustomers(ctx.r, ctx.query.get('search') ?? '')
      .slice(0, 100)
      .map((c) => customerView(ctx.r, c)),
  );

  api.get('/api/v1/customers/:id', { permission: BOOK_READERS }, (ctx): CustomerAnswer => ({
    customer: customerView(ctx.r, findCustomer(ctx.r, ctx.params.id)),
  }));

  // Anyone who takes orders may add a customer on the spot; credit and rates need their own rights.
  api.post('/api/v1/customers', { permission: ['customers.manage', 'orders.create'] }, (ctx): CustomerAnswer => {
    const record: CustomerRecord = { id: ctx.r.nextId('cust'), createdAt: ctx.now, ...readCustomer(ctx) };
    ctx.r.customers.push(record);
    return { customer: customerView(ctx.r, record) };
  });

  /** Every customer of the book, as saved (a test counts one press's records by name and phone). */
  api.get('/dev/customers', { access: 'open' }, (ctx) => ctx.r.customers.map((c) => ({ id: c.id, name: c.name, phone: c.phone, createdAt: ctx.r.clock.iso(c.createdAt) })));

  api.get('/api/v1/delivery-persons', {}, (ctx): DeliveryPerson[] => ctx.r.deliveryPersons.map((p) => deliveryPersonView(ctx.r, p)));

  api.get('/api/v1/delivery-persons/cash', { permission: 'bills.settle' }, (ctx): RiderCash[] => riderCashView(ctx.r));

  api.post('/api/v1/delivery-persons/:id/cash/receive', { permission: 'bills.settle' }, (ctx): RiderCash[] => {
    const person = findDeliveryPerson(ctx.r, ctx.params.id);
    person.cashHeld = [];
    return riderCashView(ctx.r);
  });

  api.post('/api/v1/orders/:id/customer', { permission: ORDER_PEOPLE }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const customerId = idOrNull(ctx.body, 'customerId');
    ctx.expectVersion(order);
    assertOpen(order);
    const customer = customerId === null ? null : ctx.r.customers.find((c) => c.id === customerId);
    if (customer === undefined) fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { customerId: 'This customer is not in the customer book.' });
    attachCustomer(order, customer ?? null);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return orderView(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/delivery-person', { permission: ORDER_PEOPLE }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const personId = idOrNull(ctx.body, 'deliveryPersonId');
    ctx.expectVersion(order);
    assertOpen(order);
    assertDelivery(order);
    if (order.deliveryStatus === 'picked_up' || order.deliveryStatus === 'delivered') {
      fail(409, 'DELIVERY_STARTED', 'This order has left with its delivery person; the person cannot change now.');
    }
    const person = personId === null ? null : ctx.r.deliveryPersons.find((p) => p.id === personId && p.isActive);
    if (person === undefined) fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { deliveryPersonId: 'Choose one of the delivery persons.' });
    order.deliveryPersonId = person?.id ?? null;
    order.deliveryPersonName = person?.name ?? null;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return orderView(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/delivery-payment', { permission: ORDER_PEOPLE }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const payment = ctx.body.oneOf('deliveryPayment', ['credit', 'rider'] as const);
    ctx.expectVersion(order);
    assertOpen(order);
    assertDelivery(order);
    if (payment === 'credit' && !order.customerCredit) fail(409, 'NOT_CREDIT_CUSTOMER', 'This customer has no credit account: the delivery person collects the money.');
    order.deliveryPayment = payment;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return orderView(ctx.r, order);
  });
}
