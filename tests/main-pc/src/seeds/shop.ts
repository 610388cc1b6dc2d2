import type { Restaurant } from '../model/restaurant.ts';

/** The demo restaurant runs its own app for delivery and pickup, both open. */
export function seedShop(r: Restaurant): void {
  r.shop = {
    enabled: true,
    orderTypes: ['delivery', 'pickup'],
    offers: { delivery: true, pickup: true },
    availability: { delivery: true, pickup: true },
    autoSchedule: {},
  };
}
