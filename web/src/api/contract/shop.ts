/** The Food Delivery App shop as GET /api/v1/shop/status answers it. Types only. */

export type ShopOrderKind = 'delivery' | 'pickup';

export type ShopFlags = Record<ShopOrderKind, boolean>;

export interface ShopStatus {
  settings: {
    /** False: the restaurant has the Food Delivery App switched off. */
    enabled: boolean;
    profile: { orderTypes: string[] };
  };
  /** Which kinds the restaurant offers; absent: those in `settings.profile.orderTypes`. */
  offers?: ShopFlags;
  /** Whether customers can order each kind now; absent: both on. */
  availability?: ShopFlags;
  autoSchedule?: Partial<Record<ShopOrderKind, { enabled: boolean }>> | null;
  /** Orders waiting to be accepted; absent counts as 0. */
  waitingOrders?: number;
  waitingDelivery?: number;
}

/** Body of PUT /api/v1/shop/availability: the one kind being switched. */
export type ShopAvailabilityRequest = Partial<ShopFlags>;
