/** The small restaurant the development main PC starts with. */

export interface StaffRecord {
  id: string;
  username: string;
  fullName: string;
  roleName: string;
  permissions: string[];
  pin: string;
  password: string;
  isOwner: boolean;
  isAdmin: boolean;
}

const ALL = [
  'orders.create', 'orders.void_line', 'orders.discount', 'bills.settle', 'bills.discount', 'bills.refund',
  'bills.reprint', 'tables.manage', 'kitchen.view', 'menu.stock', 'shifts.manage', 'reports.view',
];

export const STAFF: StaffRecord[] = [
  { id: 'u-owner', username: 'anita', fullName: 'Anita Rao', roleName: 'Owner', permissions: ALL, pin: '1234', password: 'anita-pass', isOwner: true, isAdmin: true },
  { id: 'u-manager', username: 'vikram', fullName: 'Vikram Shah', roleName: 'Manager', permissions: ALL.filter((p) => p !== 'reports.view'), pin: '24680', password: 'vikram-pass', isOwner: false, isAdmin: true },
  { id: 'u-cashier', username: 'priya', fullName: 'Priya Nair', roleName: 'Cashier', permissions: ['orders.create', 'bills.settle', 'tables.manage'], pin: '1357', password: 'priya-pass', isOwner: false, isAdmin: false },
  { id: 'u-kitchen', username: 'ravi', fullName: 'Ravi Kumar', roleName: '', permissions: ['kitchen.view', 'menu.stock'], pin: '9090', password: 'ravi-pass', isOwner: false, isAdmin: false },
];

export const RESTAURANT = { name: 'Saffron Table', logoUpdatedAt: '2026-11-02T09:30:00+05:30' };

export const MENU = {
  categories: [
    { id: 'c-starters', name: 'Starters', sortOrder: 1 },
    { id: 'c-mains', name: 'Mains', sortOrder: 2 },
    { id: 'c-drinks', name: 'Drinks', sortOrder: 3 },
  ],
  items: [
    { id: 'i-samosa', categoryId: 'c-starters', name: 'Samosa (2 pcs)', priceMinor: 6000, foodType: 'veg', imageId: 'img-samosa', available: true },
    { id: 'i-tikka', categoryId: 'c-starters', name: 'Chicken tikka', priceMinor: 28000, foodType: 'non_veg', imageId: 'img-tikka', available: true },
    { id: 'i-dosa', categoryId: 'c-mains', name: 'Masala dosa', priceMinor: 12000, foodType: 'veg', imageId: null, available: true },
    { id: 'i-biryani', categoryId: 'c-mains', name: 'Egg biryani', priceMinor: 22000, foodType: 'egg', imageId: 'img-biryani', available: true },
    { id: 'i-chai', categoryId: 'c-drinks', name: 'Masala chai', priceMinor: 3000, foodType: 'veg', imageId: null, available: true },
  ],
  customizations: [
    { id: 'cz-spicy', itemId: 'i-tikka', name: 'Less spicy', active: true },
    { id: 'cz-onion', itemId: 'i-dosa', name: 'No onion', active: true },
    { id: 'cz-old', itemId: 'i-dosa', name: 'Extra ghee', active: false },
  ],
};

export function imageSvg(label: string, hue: number): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160"><rect width="160" height="160" fill="hsl(${hue} 70% 55%)"/><text x="80" y="92" font-family="sans-serif" font-size="28" text-anchor="middle" fill="#fff">${label}</text></svg>`;
}
