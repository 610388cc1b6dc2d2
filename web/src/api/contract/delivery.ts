import type { Minor } from './common';

/** One entry of GET /api/v1/delivery-persons. */
export interface DeliveryPerson {
  id: string;
  name: string;
  isActive: boolean;
  phone: string | null;
  /** The person's orders still on the way. */
  openOrders: number;
}

export type DeliveryPayment = 'credit' | 'rider';

/** POST /api/v1/orders/{id}/delivery-person; answers the order. */
export interface OrderDeliveryPersonBody {
  expectedVersion: number;
  /** Null: no delivery person. */
  deliveryPersonId: string | null;
}

/** POST /api/v1/orders/{id}/delivery-payment; answers the order. */
export interface DeliveryPaymentBody {
  expectedVersion: number;
  deliveryPayment: DeliveryPayment;
}

/** One entry of GET /api/v1/delivery-persons/cash: cash a person holds from cash-on-delivery orders. */
export interface RiderCash {
  deliveryPersonId: string;
  name: string;
  amountMinor: Minor;
  /** One entry per delivery whose cash is held. */
  collections: { orderId: string; orderNumber: number; amountMinor: Minor }[];
}
