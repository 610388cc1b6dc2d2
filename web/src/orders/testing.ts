// Builders of orders and menus for the unit tests of this folder.
import type { Menu, MenuItem } from '../api/contract/menu';
import type { Order, OrderLine } from '../api/contract/orders';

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
    ...fields,
  };
}

export function menu(fields: Partial<Menu> = {}): Menu {
  return {
    categories: [{ id: 'starters', name: 'Starters', color: '#b45309', isActive: true, serviceChargeBp: 0 }],
    items: [item()],
    priceTypes: [],
    hideUnpriced: false,
    modifierGroups: [],
    customizations: [],
    ...fields,
  };
}
