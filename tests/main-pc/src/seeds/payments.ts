import { openShift } from '../model/shifts.ts';
import type { Restaurant } from '../model/restaurant.ts';

/**
 * The cashier's shift has been open since the morning (her earlier payments
 * count in it); the owner and the manager have none. The own UPI QR is on,
 * one sandbox gateway is routed, a second one is set up, and bills can go out
 * on WhatsApp.
 */
export function seedPayments(r: Restaurant): void {
  const shift = openShift(r, 'u-cashier', 200000, r.clock.now() - 5 * 60 * 60_000);
  for (const bill of r.bills.values()) {
    for (const p of bill.payments) if (p.byId === 'u-cashier' && p.at >= shift.openedAt) p.shiftId = shift.id;
  }
  r.upi = { enabled: true, vpa: 'saffrontable@okaxis', payeeName: 'Saffron Table', qrMinutes: 5 };
  r.gateways = [
    { provider: 'paynest', label: 'PayNest', environment: 'sandbox', reachable: true, routed: true, qrMinutes: 10 },
    { provider: 'tezpay', label: 'TezPay', environment: 'sandbox', reachable: true, routed: false, qrMinutes: 10 },
  ];
  r.whatsapp = { canSendReceipts: true };
}
