import type { KitchenCancelRequest, KitchenLine, KitchenTicket } from '../src/api/contract';

let nextId = 1;

export function kline(over: Partial<KitchenLine> = {}): KitchenLine {
  return {
    id: `l${nextId++}`,
    menuItemId: 'i-dosa',
    itemName: 'Masala dosa',
    variantName: null,
    modifiers: [],
    notes: '',
    status: 'sent',
    kitchenSectionId: 's-main',
    quantity: 1,
    foodType: 'veg',
    ...over,
  };
}

export function kticket(over: Partial<KitchenTicket> = {}): KitchenTicket {
  const id = over.id ?? `t${nextId++}`;
  return {
    id,
    displayGroup: null,
    ticketNumber: 1,
    isRelease: false,
    batchNo: null,
    createdAt: '2026-12-14T12:00:00.000Z',
    orderType: 'dine_in',
    tableName: 'T4',
    platformRef: null,
    customerName: null,
    orderNumber: 101,
    guests: 2,
    createdByName: 'Priya Nair',
    lines: [kline()],
    ...over,
  };
}

export function kcancel(over: Partial<KitchenCancelRequest> = {}): KitchenCancelRequest {
  return {
    id: `c${nextId++}`,
    lineId: 'l-x',
    quantity: 1,
    itemName: 'Masala dosa',
    tableName: 'T4',
    orderNumber: 101,
    kitchenStatus: 'preparing',
    reason: 'Guest left',
    requestedByName: 'Priya Nair',
    requestedAt: '2026-12-14T12:00:00.000Z',
    ...over,
  };
}
