import type { DeliveryPlatform, Order, OrderAnswer, OrderType } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { carryOut, groupOf, history, planDecrease, type Stage } from '../model/changes.ts';
import { newTicket } from '../model/kitchen.ts';
import { priceLines, readLine } from '../model/lines.ts';
import { itemPrice } from '../model/pricing.ts';
import {
  addToDish,
  assertEditable,
  channelFor,
  findLine,
  findOrder,
  isHeld,
  isLive,
  isWaiting,
  newOrder,
  orderView,
  splitLine,
  type LineRecord,
  type OrderRecord,
} from '../model/orders.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { openOrderOn, retireSharedTable, type TableRecord } from '../model/tables.ts';
import type { Api, Ctx } from '../rules.ts';

const ORDER_TYPES = ['dine_in', 'takeaway', 'delivery'] as const;
const TAKERS = ['orders.create', 'orders.modify'] as const;

/** The table or box an order may sit on: active, of the order's kind, and free. */
function freeTable(ctx: Ctx<unknown>, orderType: OrderType, tableId: string, field = 'tableId'): TableRecord | null {
  const table = ctx.r.tables.find((t) => t.id === tableId && t.isActive);
  const floor = table && ctx.r.floors.find((f) => f.id === table.floorId);
  if (!table || !floor || floor.kind !== orderType) {
    ctx.body.invalid(field, orderType === 'dine_in' ? 'Choose a table.' : 'Choose a box of this kind.');
    return null;
  }
  const busy = openOrderOn(ctx.r, table.id);
  if (busy) fail(409, 'TABLE_BUSY', `${table.name} already has order #${busy.orderNumber}.`);
  return table;
}

/** Sends lines to the kitchen on one ticket; a held line sent is a release. */
export function dispatch(ctx: Ctx<unknown>, order: OrderRecord, lines: LineRecord[]): void {
  const release = lines.length > 0 && lines.every(isHeld);
  for (const line of lines) {
    if (ctx.r.vegMode.on && ctx.r.vegMode.sectionId && line.foodType === 'veg') line.kitchenSectionId = ctx.r.vegMode.sectionId;
    line.status = 'sent';
    line.held = false;
    line.statusAt = ctx.now;
  }
  const held = order.lines.filter((l) => isLive(l) && isHeld(l)).map((l) => l.id);
  newTicket(ctx.r, order, ctx.user.id, lines, { isRelease: release, heldLineIds: order.holdToTell || release ? held : [] });
  order.holdToTell = false;
}

/** A rate that may still be used, else none. */
function activeRate(ctx: Ctx<unknown>, id: string | null): string | null {
  return id && ctx.r.menu.priceTypes.some((p) => p.id === id && p.isActive) ? id : null;
}

export function ordersArea(api: Api): void {
  const answer = (r: Restaurant, order: OrderRecord): Order => orderView(r, order);

  api.get('/api/v1/orders', {}, (ctx): Order[] => {
    const all = ctx.query.get('status') === 'all';
    return [...ctx.r.orders.values()].filter((o) => all || o.status === 'open').map((o) => answer(ctx.r, o));
  });

  api.get('/api/v1/orders/:id', {}, (ctx): Order => answer(ctx.r, findOrder(ctx.r, ctx.params.id)));

  /** Every order with its dishes as lines (cancelled and held ones too), the kitchen's cancel requests and the bill it points to. */
  api.get('/dev/orders', { access: 'open' }, (ctx) =>
    [...ctx.r.orders.values()].map((o) => ({
      id: o.id,
      orderNumber: o.orderNumber,
      orderType: o.orderType,
      status: o.status,
      tableId: o.tableId,
      tableName: ctx.r.tables.find((t) => t.id === o.tableId)?.name ?? null,
      customerName: o.customerName,
      customerPhone: o.customerPhone,
      deliveryAddress: o.deliveryAddress,
      billId: o.billId,
      version: o.version,
      createdById: o.createdById,
      lines: o.lines.map((l) => ({ id: l.id, itemName: l.itemName, quantity: l.quantity, status: l.status, held: l.held })),
      // What the kitchen was asked to cancel, by whom, and its answer.
      changes: o.changes.map((c) => ({ id: c.id, lineId: c.lineId, quantity: c.quantity, status: c.status, requestedById: c.requestedById })),
    })),
  );

  // The platforms a delivery order can come from (the new-order dialog offers the active ones).
  api.get('/api/v1/delivery-platforms', {}, (ctx): DeliveryPlatform[] => ctx.r.platforms);

  api.post('/api/v1/orders', { permission: 'orders.create', once: true }, (ctx): Order => {
    const b = ctx.body;
    const orderType = b.oneOf('orderType', ORDER_TYPES);
    const tableId = b.optText('tableId');
    const guests = b.optInt('guests', { min: 1, max: 500 }) ?? null;
    const priceTypeId = b.optText('priceTypeId');
    const platformId = b.optText('platformId');
    const platformOrderNo = b.optText('platformOrderNo', { max: 40 });
    const fields = {
      customerId: b.optText('customerId'),
      customerName: b.optText('customerName', { max: 80 })?.trim() ?? null,
      customerPhone: b.optText('customerPhone', { max: 30 })?.trim() ?? null,
      deliveryAddress: orderType === 'delivery' ? (b.optText('deliveryAddress', { max: 300 })?.trim() ?? null) : null,
      notes: b.optText('notes', { max: 200 })?.trim() ?? null,
    };
    const inputs = b.has('items') ? b.list('items', readLine, { max: 50 }) : [];
    if (orderType === 'dine_in' && !tableId) b.invalid('tableId', 'Choose a table.');
    const platform = platformId ? ctx.r.platforms.find((p) => p.id === platformId && p.isActive) : undefined;
    if (platformId && !platform) b.invalid('platformId', 'Choose a delivery platform.');
    if (platformId && orderType !== 'delivery') b.invalid('platformId', 'Only delivery orders come from a platform.');
    if (platformId && !platformOrderNo) b.invalid('platformOrderNo', 'Enter the platform order number.');
    if (priceTypeId && !ctx.r.menu.priceTypes.some((p) => p.id === priceTypeId && p.isActive)) b.invalid('priceTypeId', 'Choose one of the rates.');
    if (priceTypeId) ctx.require('orders.price_type');
    const customer = fields.customerId ? ctx.r.customers.find((c) => c.id === fields.customerId) : undefined;
    if (fields.customerId && !customer) b.invalid('customerId', 'This customer is not in the customer book.');
    const personId = b.optText('deliveryPersonId');
    const person = personId ? ctx.r.deliveryPersons.find((p) => p.id === personId && p.isActive) : undefined;
    if (personId && (!person || orderType !== 'delivery')) b.invalid('deliveryPersonId', 'Choose one of the delivery persons for a delivery order.');
    const table = tableId ? freeTable(ctx, orderType, tableId) : null;
    const source = platform && ['swiggy', 'zomato', 'uber_eats', 'express'].includes(platform.legacySource) ? (platform.legacySource as Order['source']) : 'direct';
    const draft = {
      orderType,
      createdById: ctx.user.id,
      tableId: table?.id ?? null,
      guests: orderType === 'dine_in' ? (guests ?? 2) : guests,
      // A saved customer's own rate applies unless one was chosen for the order.
      priceTypeId: source === 'direct' ? (priceTypeId ?? activeRate(ctx, customer?.priceTypeId ?? null)) : null,
      source,
      platformId: platform?.id ?? null,
      platformName: platform?.name ?? null,
      platformOrderNo,
      deliveryPersonId: person?.id ?? null,
      deliveryPersonName: person?.name ?? null,
      ...fields,
      customerName: fields.customerName ?? customer?.name ?? null,
      customerPhone: fields.customerPhone ?? customer?.phone ?? null,
      deliveryAddress: orderType === 'delivery' ? (fields.deliveryAddress ?? customer?.address ?? null) : null,
      customerCredit: customer?.creditEnabled ?? false,
    };
    // Price the lines against the channel the order will have before anything is stored;
    // this also answers every field's fault at once.
    const probe = { ...draft, priceChannel: channelFor(ctx.r, orderType, draft.tableId, source), lines: [] } as unknown as OrderRecord;
    const lines = priceLines(ctx, probe, inputs);
    const order = newOrder(ctx.r, draft);
    order.lines.push(...lines);
    ctx.changed('order.changed', order.id);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/items', { permission: TAKERS, once: true }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const inputs = ctx.body.list('items', readLine, { min: 1, max: 50 });
    ctx.body.done();
    for (const line of priceLines(ctx, order, inputs)) addToDish(order, line);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.patch('/api/v1/orders/:id', { permission: [...TAKERS, 'bills.settle'] }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
    const b = ctx.body;
    if (b.has('guests')) order.guests = b.int('guests', { min: 1, max: 500 });
    const text = (name: string, max: number) => (b.raw[name] !== undefined ? (b.optText(name, { max })?.trim() ?? null) : undefined);
    const changes = {
      customerName: text('customerName', 80),
      customerPhone: text('customerPhone', 30),
      deliveryAddress: order.orderType === 'delivery' ? text('deliveryAddress', 300) : undefined,
      notes: text('notes', 300),
    };
    b.done();
    for (const [key, value] of Object.entries(changes)) if (value !== undefined) (order as unknown as Record<string, unknown>)[key] = value;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/items/:itemId/send', { permission: TAKERS, once: true }, (ctx): OrderAnswer => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const line = findLine(order, ctx.params.itemId);
    const quantity = ctx.body.optInt('quantity', { min: 1 });
    ctx.body.done();
    if (line.status !== 'new') fail(409, 'NOT_WAITING', `${line.itemName} was already sent to the kitchen.`);
    if (quantity !== undefined && quantity > line.quantity) fail(409, 'NOT_WAITING', `Only ${line.quantity} of ${line.itemName} are waiting.`);
    dispatch(ctx, order, [splitLine(ctx.r, order, line, quantity)]);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return { order: answer(ctx.r, order) };
  });

  api.post('/api/v1/orders/:id/send', { permission: TAKERS }, (ctx): OrderAnswer => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const waiting = order.lines.filter(isWaiting);
    if (waiting.length === 0 && !order.holdToTell) fail(409, 'NOTHING_TO_SEND', 'Nothing is waiting to be sent.');
    dispatch(ctx, order, waiting);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return { order: answer(ctx.r, order) };
  });

  api.get('/api/v1/orders/:id/items/:itemId/history', {}, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    return history(order, findLine(order, ctx.params.itemId));
  });

  // Preview (preview: true) plans the change and changes nothing; the commit carries it out once.
  api.post('/api/v1/orders/:id/items/:itemId/change', { permission: TAKERS, once: (body) => body.preview !== true }, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const line = findLine(order, ctx.params.itemId);
    const b = ctx.body;
    const preview = b.bool('preview');
    const quantity = b.int('quantity', { min: 0, max: 999 });
    const note = b.has('note') ? b.text('note', { max: 200 }).trim() : null;
    const extra = b.has('extra') ? b.oneOf('extra', ['waiting', 'hold', 'send'] as const) : 'waiting';
    const seen = b.raw.seen;
    b.done();
    const now = history(order, line);
    if (seen && typeof seen === 'object' && (Object.keys(now.stages) as Stage[]).some((k) => (seen as Record<string, unknown>)[k] !== now.stages[k])) {
      fail(409, 'KITCHEN_CHANGED', `The kitchen has moved ${line.itemName} on since you looked. Check it again.`);
    }
    const group = groupOf(order, line);
    const steps = quantity < now.current ? planDecrease(ctx, order, group, now.current - quantity) : [];
    if (preview) return { plan: { wanted: quantity, steps: steps.map(({ lineId: _l, ...step }) => step) } };

    const head = group.find((l) => l.status !== 'cancelled') ?? line;
    if (quantity > now.current) {
      const added: LineRecord = { ...head, id: ctx.r.nextId('line'), groupId: head.groupId ?? head.id, quantity: quantity - now.current, status: 'new', held: extra === 'hold', modifiers: [...head.modifiers], cancelReason: '', statusAt: ctx.now };
      head.groupId ??= head.id;
      order.lines.splice(order.lines.indexOf(group[group.length - 1]) + 1, 0, added);
      if (extra === 'send') dispatch(ctx, order, [added]);
    }
    carryOut(ctx, order, steps);
    if (note !== null) for (const l of groupOf(order, head).filter(isLive)) l.notes = note;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return { order: answer(ctx.r, order) };
  });

  api.post('/api/v1/orders/:id/items/:itemId/price', { permission: 'orders.change_price' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const line = findLine(order, ctx.params.itemId);
    const priceMinor = ctx.body.optInt('priceMinor', { min: 1, max: 100_000_000 }) ?? null;
    ctx.body.done();
    const menuItem = ctx.r.menu.items.find((i) => i.id === line.menuItemId);
    const variant = line.variantId ? (menuItem?.variants.find((v) => v.id === line.variantId) ?? null) : null;
    const menuPrice = menuItem ? itemPriceLenient(menuItem, variant, order) : null;
    if (priceMinor === null && menuPrice === null) fail(409, 'NO_MENU_PRICE', `${line.itemName} has no menu rate for this order.`);
    for (const l of order.lines.filter((x) => isLive(x) && x.menuItemId === line.menuItemId && x.variantId === line.variantId)) {
      l.unitPriceMinor = priceMinor ?? menuPrice!;
      l.priceByHand = priceMinor !== null && priceMinor !== menuPrice;
    }
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/changes/:changeId/withdraw', { permission: TAKERS }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const change = order.changes.find((c) => c.id === ctx.params.changeId) ?? fail(404, 'NOT_FOUND', 'This request does not exist.');
    if (change.status !== 'pending') fail(409, 'CHANGE_DECIDED', 'The kitchen has already answered this request.');
    change.status = 'withdrawn';
    change.decidedAt = ctx.now;
    ctx.bump(order);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/items/:itemId/hold', { permission: TAKERS }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const line = findLine(order, ctx.params.itemId);
    const quantity = ctx.body.optInt('quantity', { min: 1 });
    ctx.body.done();
    if (isHeld(line)) fail(409, 'ALREADY_HELD', `${line.itemName} is already on hold.`);
    const pending = order.changes.some((c) => c.lineId === line.id && c.status === 'pending');
    if (line.status !== 'new' && (line.status !== 'sent' || pending)) fail(409, 'ALREADY_STARTED', `The kitchen has already started ${line.itemName}.`);
    if (quantity !== undefined && quantity > line.quantity) fail(409, 'ORDER_CHANGED', `Only ${line.quantity} of ${line.itemName} are on this line.`);
    const part = splitLine(ctx.r, order, line, quantity);
    if (part.status === 'sent') {
      // The kitchen had it: it now shows as held on its ticket, and the next send tells the kitchen.
      // It leaves its ticket's lines, so that a release later shows it on one ticket only.
      const ticket = ctx.r.tickets.find((t) => t.orderId === order.id && t.lineIds.includes(line.id));
      if (ticket) {
        ticket.lineIds = ticket.lineIds.filter((id) => id !== part.id);
        ticket.heldLineIds.push(part.id);
      }
      order.holdToTell = true;
    }
    part.status = 'new';
    part.held = true;
    part.statusAt = ctx.now;
    ctx.bump(order);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/items/:itemId/cancel', { permission: TAKERS }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const line = findLine(order, ctx.params.itemId);
    const reason = ctx.body.text('reason', { max: 200 }).trim();
    ctx.body.done();
    if (line.status !== 'new') fail(409, 'NOT_WAITING', `${line.itemName} is with the kitchen: change it through the kitchen.`);
    // Only what is on hold is cancelled outright; a waiting dish is taken off through a change.
    if (!line.held) fail(409, 'NOT_HELD', `${line.itemName} is not on hold.`);
    line.status = 'cancelled';
    line.held = false;
    line.cancelReason = reason || 'Taken off before it was sent';
    line.cancelledById = ctx.user.id;
    line.statusAt = ctx.now;
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/move', { permission: 'orders.modify' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const tableId = ctx.body.text('tableId', { required: true });
    ctx.body.done();
    const table = freeTable(ctx, order.orderType, tableId);
    ctx.body.done();
    const from = order.tableId;
    order.tableId = table!.id;
    if (order.orderType === 'dine_in' && order.source === 'direct') {
      // The new floor may take the other price list; what is not yet sent follows it.
      order.priceChannel = channelFor(ctx.r, order.orderType, order.tableId, order.source);
    }
    ctx.bump(order);
    if (from) ctx.changed('tables.changed', from);
    ctx.changed('tables.changed', table!.id);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/complete', { permission: 'bills.settle' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    if (order.lines.some(isLive)) fail(409, 'ORDER_NOT_EMPTY', 'This order still has items: bill it instead.');
    order.status = 'completed';
    order.closedAt = ctx.now;
    retireSharedTable(ctx.r, order);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/cancel', { permission: 'orders.cancel' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const reason = ctx.body.text('reason', { max: 200 }).trim() || 'Order cancelled';
    ctx.body.done();
    const told = order.lines.filter((l) => isLive(l) && l.status !== 'new');
    for (const line of order.lines.filter(isLive)) {
      line.status = 'cancelled';
      line.held = false;
      line.cancelReason = reason;
      line.cancelledById = ctx.user.id;
      line.statusAt = ctx.now;
    }
    for (const change of order.changes) if (change.status === 'pending') change.status = 'withdrawn';
    if (told.length > 0) newTicket(ctx.r, order, ctx.user.id, [], { cancelledLineIds: told.map((l) => l.id) });
    order.status = 'cancelled';
    order.closedAt = ctx.now;
    retireSharedTable(ctx.r, order);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });

  api.post('/api/v1/orders/:id/price-type', { permission: 'orders.price_type' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.expectVersion(order);
    assertEditable(ctx.r, order);
    const priceTypeId = ctx.body.optText('priceTypeId');
    if (priceTypeId && !ctx.r.menu.priceTypes.some((p) => p.id === priceTypeId)) ctx.body.invalid('priceTypeId', 'Choose one of the rates.');
    ctx.body.done();
    if (order.source !== 'direct') fail(409, 'PLATFORM_ORDER', 'A platform order keeps the platform’s prices.');
    order.priceTypeId = priceTypeId;
    repriceLines(ctx.r, order);
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
    return answer(ctx.r, order);
  });
}

/** Every live line takes its menu rate under the order's channel and rate (lenient lookup), hand-typed ones too. */
function repriceLines(r: Restaurant, order: OrderRecord): void {
  for (const line of order.lines.filter(isLive)) {
    const item = r.menu.items.find((i) => i.id === line.menuItemId);
    const variant = line.variantId ? item?.variants.find((v) => v.id === line.variantId) : null;
    if (!item || (line.variantId && !variant)) continue;
    const price = itemPriceLenient(item, variant ?? null, order);
    if (price !== null) {
      line.unitPriceMinor = price;
      line.priceByHand = false;
    }
  }
}

const itemPriceLenient = (item: Parameters<typeof itemPrice>[0], variant: Parameters<typeof itemPrice>[1], order: OrderRecord) =>
  itemPrice({ ...item, acUnset: false }, variant ? { ...variant, acUnset: false } : null, order.priceChannel, order.priceTypeId, false);
