import type { Restaurant } from '../model/restaurant.ts';

const MINUTE = 60_000;

/**
 * Guests at the door and orders from outside the till: three tokens on the
 * waiting list, Swiggy live and Zomato on its sandbox, and one Zomato order
 * delivered earlier with its payout known. Nothing waits to be accepted:
 * tests send orders through the /dev controls.
 */
export function seedGuestOrders(r: Restaurant): void {
  const now = r.clock.now();
  const guests = [
    { guestName: 'Kiran', partySize: 4, phone: '98860 12121', notes: '', status: 'seated' as const, minutesAgo: 70, tableId: 't-hall-3' },
    { guestName: 'Deepa', partySize: 2, phone: '', notes: 'A high chair', status: 'waiting' as const, minutesAgo: 12, tableId: null },
    { guestName: '', partySize: 1, phone: '99001 88776', notes: '', status: 'called' as const, minutesAgo: 5, tableId: null },
  ];
  for (const g of guests) {
    const { minutesAgo, ...rest } = g;
    r.waiting.push({ id: r.nextId('wait'), tokenNo: r.waiting.length + 1, createdAt: now - minutesAgo * MINUTE, statusAt: now - (minutesAgo - 2) * MINUTE, ...rest });
  }

  r.platformLinks = [
    { platform: 'swiggy', enabled: true, mode: 'live', status: 'connected', lastError: null, refuses: null },
    { platform: 'zomato', enabled: true, mode: 'sandbox', status: 'connected', lastError: null, refuses: null },
  ];
  r.onlineOrders.push({
    id: r.nextId('onl'),
    platform: 'zomato',
    status: 'delivered',
    displayNo: '7781',
    platformOrderId: 'ZO-48209981',
    isTest: false,
    placedAt: now - 150 * MINUTE,
    acceptBy: now - 147 * MINUTE,
    orderId: null,
    prepMinutes: 20,
    lines: [{ menuItemId: 'it-masala-dosa', name: 'Masala Dosa', variantId: null, variantName: null, options: [], notes: null, quantity: 2, unitPriceMinor: 14000 }],
    instructions: '',
    customerName: 'Rahul',
    deliveryAddress: '',
    riderName: 'Zomato rider',
    charges: { taxMinor: 1400, discountMinor: 0, packagingMinor: 1000, deliveryFeeMinor: 0, paymentMode: 'prepaid', commissionMinor: 5600, chargesMinor: 700, netPayoutMinor: 24100 },
    settlementRef: 'ZST-2231',
    rejectReason: '',
    cancelledBy: '',
    cancelReason: '',
    sync: [],
    statusAt: now - 100 * MINUTE,
  });
}
