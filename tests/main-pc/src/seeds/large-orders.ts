import type { LineStatus } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { seedOrder, type SeedLine } from './orders.ts';
import { seeded } from './random.ts';

const NAMES = ['Aarav', 'Diya', 'Ishaan', 'Meera', 'Kabir', 'Ananya', 'Rohan', 'Saanvi', 'Vihaan', 'Tara', 'Aditya', 'Nisha'];
const SURNAMES = ['Sharma', 'Reddy', 'Iyer', 'Patel', 'Singh', 'Nair', 'Gupta', 'Khan', 'Das', 'Joshi'];

/** 200 orders: 40 running (tables in every state, parcels, deliveries) and 160 settled earlier today. */
export function seedLargeOrders(r: Restaurant): void {
  const rand = seeded(200);
  const items = r.menu.items.filter((i) => i.isActive && i.isAvailable && r.menu.categories.find((c) => c.id === i.categoryId)?.isActive);
  const staff = ['u-cashier', 'u-waiter', 'u-manager'];
  const lines = (status: () => LineStatus): SeedLine[] =>
    Array.from({ length: rand.int(1, 6) }, () => ({ item: rand.pick(items).id, quantity: rand.int(1, 4), status: status() }));
  const customer = () => ({ name: `${rand.pick(NAMES)} ${rand.pick(SURNAMES)}`, phone: `9${rand.int(100000000, 999999999)}` });

  for (let i = 0; i < 160; i += 1) {
    const kind = rand.int(0, 9);
    seedOrder(r, {
      type: kind < 7 ? 'dine_in' : kind < 9 ? 'takeaway' : 'delivery',
      table: kind < 7 ? rand.pick(r.tables.filter((t) => t.floorId.startsWith('fl-') && r.floors.find((f) => f.id === t.floorId)?.kind === 'dine_in')).id : undefined,
      guests: kind < 7 ? rand.int(1, 8) : undefined,
      by: rand.pick(staff),
      minutesAgo: 600 - i * 3,
      customer: kind >= 7 ? customer() : undefined,
      lines: lines(() => 'served'),
      bill: { paidWith: rand.pick(['pm-cash', 'pm-upi', 'pm-upi', 'pm-card']) },
    });
  }

  const dineIn = r.tables.filter((t) => r.floors.find((f) => f.id === t.floorId)?.kind === 'dine_in');
  const steps: LineStatus[] = ['new', 'sent', 'preparing', 'ready', 'served'];
  for (const table of dineIn.filter((_, i) => i % 2 === 0).slice(0, 28)) {
    const stage = rand.int(0, 5);
    seedOrder(r, {
      type: 'dine_in',
      table: table.id,
      guests: rand.int(1, table.seats || 4),
      by: rand.pick(staff),
      minutesAgo: rand.int(3, 90),
      lines: lines(() => (stage === 5 ? 'served' : steps[Math.min(4, stage + rand.int(0, 1))])),
      bill: stage === 5 && rand.chance(0.5) ? {} : undefined,
      billRequested: stage === 5 && rand.chance(0.5),
    });
  }
  for (let i = 0; i < 12; i += 1) {
    const delivery = i % 3 === 0;
    seedOrder(r, {
      type: delivery ? 'delivery' : 'takeaway',
      by: 'u-cashier',
      minutesAgo: rand.int(2, 40),
      customer: customer(),
      platform: delivery && i % 2 === 0 ? { id: rand.pick(['dp-swiggy', 'dp-zomato']), orderNo: String(rand.int(1000000, 9999999)) } : undefined,
      lines: lines(() => rand.pick(['sent', 'preparing', 'ready'] as LineStatus[])),
    });
  }
}
