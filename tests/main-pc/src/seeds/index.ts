import { Restaurant } from '../model/restaurant.ts';
import { seedBilling } from './billing.ts';
import { seedDeliveryCharge } from './deliveryCharge.ts';
import { seedDemoMenu } from './demo-menu.ts';
import { seedDemoFloors, seedLargeFloors } from './floors.ts';
import { seedGuestOrders } from './guestOrders.ts';
import { seedLargeMenu } from './large-menu.ts';
import { seedLargeOrders } from './large-orders.ts';
import { seedDemoOrders } from './orders.ts';
import { seedPayments } from './payments.ts';
import { seedDemoPeople, seedLargePeople } from './people.ts';
import { seedSalesHistory, seedTodayDeliveryFees } from './salesHistory.ts';
import { seedShop } from './shop.ts';
import { seedStaff } from './staff.ts';

export const SEED_NAMES = ['empty', 'demo', 'large'] as const;
export type SeedName = (typeof SEED_NAMES)[number];

export const isSeedName = (name: string): name is SeedName => (SEED_NAMES as readonly string[]).includes(name);

function seedProfile(r: Restaurant): void {
  r.profile = {
    name: 'Saffron Table',
    address: '12, 80 Feet Road, Koramangala, Bengaluru 560034',
    phone: '080 4123 4567',
    gstin: '29ABCDE1234F1Z5',
    receiptFooter: 'Thank you! Visit again.',
    logoUpdatedAt: '2026-11-02T09:30:00+05:30',
  };
}

/**
 * Each seed is a list of steps that fill one area of the restaurant, run in
 * order. An area adds its step to the seeds that should have its records.
 */
const SEEDS: Record<SeedName, ((r: Restaurant) => void)[]> = {
  // The staff and payment methods stay, so someone can sign in; no menu, tables or orders.
  empty: [seedProfile, seedStaff, seedBilling],
  demo: [seedProfile, seedStaff, seedDemoMenu, seedBilling, seedDemoFloors, seedSalesHistory, seedDemoOrders, seedTodayDeliveryFees, seedShop, seedPayments, seedDemoPeople, seedGuestOrders, seedDeliveryCharge],
  large: [seedProfile, seedStaff, seedLargeMenu, seedBilling, seedLargeFloors, seedLargeOrders, seedShop, seedPayments, seedLargePeople, seedGuestOrders, seedDeliveryCharge],
};

/** A new restaurant from a named seed; `now` sets the model's clock first (seeded times follow it). */
export function buildRestaurant(seed: SeedName, now?: number, frozen = false): Restaurant {
  const r = new Restaurant(seed);
  if (now !== undefined) r.clock.set(now, frozen);
  for (const step of SEEDS[seed]) step(r);
  return r;
}
