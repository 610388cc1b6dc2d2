/** Permission names the screens test through `can`, and what each role holds. */
export const PERMISSIONS = [
  'bills.discount',
  'bills.discount_large',
  'bills.merge',
  'bills.pay_cash',
  'bills.pay_upi',
  'bills.refund',
  'bills.reprint',
  'bills.settle',
  'bills.void',
  'cash.drawer',
  'customers.credit',
  'customers.manage',
  'delivery.fee_override',
  'kitchen.update',
  'kitchen.veg_switch',
  'kitchen.view',
  'menu.manage',
  'online_orders.manage',
  'online_orders.switch_delivery',
  'online_orders.switch_takeaway',
  'online_orders.view',
  'orders.cancel',
  'orders.change_price',
  'orders.create',
  'orders.modify',
  'orders.price_type',
  'orders.switch_type',
  'orders.switch_type_paid',
  'qr_orders.manage',
  'qr_orders.view',
  'reports.financial',
  'reports.pos',
  'reports.sales',
  'reservations.manage',
  'settings.manage',
  'tables.manage',
] as const;

export type Permission = (typeof PERMISSIONS)[number];

export type Role = 'owner' | 'manager' | 'cashier' | 'waiter' | 'kitchen';

const CASHIER: Permission[] = [
  'orders.create', 'orders.modify', 'orders.cancel', 'orders.price_type', 'orders.switch_type',
  'bills.settle', 'bills.pay_cash', 'bills.pay_upi', 'bills.discount', 'bills.merge', 'bills.reprint',
  'cash.drawer', 'customers.manage', 'tables.manage', 'reservations.manage',
  'online_orders.view', 'online_orders.manage', 'qr_orders.view', 'qr_orders.manage', 'reports.pos',
];

/**
 * Owners hold everything. Managers approve what cashiers may not do alone
 * (large discounts, refunds, voids, price changes, customer credit) but leave
 * settings and the financial report to the owner. Waiters take orders but
 * cancel no whole order.
 */
export const ROLE_PERMISSIONS: Record<Role, readonly Permission[]> = {
  owner: PERMISSIONS,
  manager: PERMISSIONS.filter((p) => p !== 'settings.manage' && p !== 'reports.financial'),
  cashier: CASHIER,
  waiter: ['orders.create', 'orders.modify', 'tables.manage', 'reservations.manage', 'qr_orders.view'],
  kitchen: ['kitchen.view', 'kitchen.update', 'kitchen.veg_switch'],
};
