import type { PaymentMethod } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from '../model/restaurant.ts';

const method = (id: string, name: string, kind: PaymentMethod['kind'], flags: Partial<PaymentMethod> = {}): PaymentMethod => ({
  id,
  name,
  kind,
  isActive: true,
  isCredit: false,
  isWallet: false,
  isLoyalty: false,
  isRider: false,
  ...flags,
});

/** GST 5 % on food, an optional 5 % service charge on food, rounding to the rupee, a 10 % cashier discount limit. */
export function seedBilling(r: Restaurant): void {
  r.billing.paymentMethods = [
    method('pm-cash', 'Cash', 'cash'),
    method('pm-upi', 'UPI', 'upi'),
    method('pm-card', 'Card', 'card'),
    method('pm-credit', 'Customer credit', 'other', { isCredit: true }),
    method('pm-rider', 'Collected by rider', 'other', { isRider: true }),
    method('pm-cheque', 'Cheque', 'other', { isActive: false }),
  ];
  r.billing.discountLimitBp = 1000;
  r.billing.defaultTaxBp = 500;
  r.billing.vouchers = { WELCOME10: { kind: 'percent', bp: 1000 }, FLAT100: { kind: 'amount', minor: 10000 } };
  for (const category of r.menu.categories) {
    category.serviceChargeBp = category.id === 'cat-beverages' ? 0 : 500;
  }
  r.platforms = [
    { id: 'dp-swiggy', name: 'Swiggy', isActive: true, legacySource: 'swiggy' },
    { id: 'dp-zomato', name: 'Zomato', isActive: true, legacySource: 'zomato' },
    { id: 'dp-magicpin', name: 'magicpin', isActive: false, legacySource: 'magicpin' },
  ];
}
