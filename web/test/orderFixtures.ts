// Builders of orders, menus and sessions for the unit tests of the order screens.
import { fakeOwed, type FakeOwed } from './owedFixtures';
import { createElement, type ReactNode } from 'react';
import { vi } from 'vitest';
import { makeSession, SessionContext } from '../src/api/session';
import type { Menu, MenuItem } from '../src/api/contract/menu';
import type { Order, OrderLine } from '../src/api/contract/orders';

let next = 0;

export function line(fields: Partial<OrderLine> = {}): OrderLine {
  next += 1;
  return {
    id: `l${next}`,
    groupId: null,
    menuItemId: 'paneer',
    variantId: null,
    itemName: 'Paneer Tikka',
    variantName: null,
    modifiers: [],
    notes: '',
    quantity: 1,
    unitPriceMinor: 24000,
    modifiersPriceMinor: 0,
    lineTotalMinor: 24000 * (fields.quantity ?? 1),
    status: 'new',
    held: false,
    pendingCancel: 0,
    priceByHand: false,
    foodType: 'veg',
    cancelReason: '',
    ...fields,
  };
}

export function order(fields: Partial<Order> = {}): Order {
  return {
    id: 'o1',
    version: 1,
    orderNumber: 41,
    orderType: 'dine_in',
    status: 'open',
    source: 'direct',
    platformId: null,
    platformName: null,
    platformOrderNo: null,
    tableId: 't4',
    tableName: '4',
    mergeLabel: null,
    guests: 2,
    customerId: null,
    customerName: null,
    customerPhone: null,
    deliveryAddress: null,
    notes: null,
    priceTypeId: null,
    priceTypeName: null,
    priceChannel: null,
    subtotalMinor: 0,
    itemCount: 0,
    createdAt: '2026-12-14T12:00:00Z',
    bill: null,
    billRequest: null,
    items: [],
    hasHeldItems: false,
    holdToTell: false,
    changeRequests: [],
    serviceStatus: '',
    hasUnsentItems: false,
    ...fields,
  };
}

export function item(fields: Partial<MenuItem> = {}): MenuItem {
  return {
    id: 'paneer',
    name: 'Paneer Tikka',
    categoryId: 'starters',
    shortCode: null,
    barcode: null,
    foodType: 'veg',
    isAvailable: true,
    imageId: null,
    description: null,
    priceMinor: 24000,
    rates: {},
    typeRates: {},
    typeRatesNonAc: {},
    acUnset: false,
    variants: [],
    modifierGroupIds: [],
    isActive: true,
    kitchenSectionId: null,
    sortOrder: 0,
    ...fields,
  };
}

export function menu(fields: Partial<Menu> = {}): Menu {
  return {
    categories: [{ id: 'starters', name: 'Starters', color: '#b45309', isActive: true, serviceChargeBp: 0 }],
    sections: [],
    items: [item()],
    priceTypes: [],
    hideUnpriced: false,
    modifierGroups: [],
    customizations: [],
    ...fields,
  };
}

export interface FakeCall {
  method: string;
  path: string;
  body: Record<string, unknown>;
}
type FakeReply = { status?: number; body?: unknown } | 'network';

/**
 * Stubs fetch: every request is recorded and answered by `reply`; the answer
 * 'network' makes the request fail as if the relay never answered.
 */
export function fakeFetch(reply: (call: FakeCall) => FakeReply | Promise<FakeReply>, options: { owed?: FakeOwed } = {}) {
  const calls: FakeCall[] = [];
  // The station's record on this PC answers as the relay does, apart from the main PC's calls.
  const owed = options.owed ?? fakeOwed();
  const fetch = async (url: string, init: RequestInit = {}) => {
    const call: FakeCall = {
      method: init.method ?? 'GET',
      path: url.replace('http://127.0.0.1:7421', ''),
      body: typeof init.body === 'string' ? JSON.parse(init.body) : {},
    };
    const kept = owed.reply(call);
    if (kept) return new Response(JSON.stringify(kept.body), { status: kept.status ?? 200 });
    calls.push(call);
    const answer = await reply(call);
    if (answer === 'network') throw new TypeError('Failed to fetch');
    return new Response(answer.body === undefined ? null : JSON.stringify(answer.body), { status: answer.status ?? 200 });
  };
  vi.stubGlobal('fetch', fetch);
  return { calls, writes: () => calls.filter((c) => c.method !== 'GET'), owed };
}

export const conflict = (code: string, message = 'The order was changed at another till.') => ({
  status: 409,
  body: { error: { code, message } },
});

export const CASHIER = ['orders.create', 'orders.modify', 'bills.settle', 'orders.cancel'];
export const WAITER = ['orders.create', 'orders.modify'];

/** A signed-in session with exactly these permissions, for rendering screens. */
export function withSession(permissions: string[]) {
  const session = makeSession({ id: 'u1', username: 'priya', fullName: 'Priya', roleName: '', permissions }, () => undefined);
  return ({ children }: { children: ReactNode }) => createElement(SessionContext.Provider, { value: session }, children);
}
