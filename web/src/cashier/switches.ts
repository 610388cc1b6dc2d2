import type { ShopOrderKind, ShopStatus } from '../api/contract/shop';

export interface OrderSwitchKind {
  kind: ShopOrderKind;
  label: string;
  permission: string;
}

export const ORDER_SWITCH_KINDS: readonly OrderSwitchKind[] = [
  { kind: 'delivery', label: 'Delivery', permission: 'online_orders.switch_delivery' },
  { kind: 'pickup', label: 'Takeaway', permission: 'online_orders.switch_takeaway' },
];

export interface OrderSwitchState extends OrderSwitchKind {
  offered: boolean;
  /** Customers can order it now: offered and available. */
  on: boolean;
  /** The current availability, whatever the offer; a press sends its opposite. */
  available: boolean;
  tooltip: string;
}

const SCHEDULE_NOTE =
  ' It also switches by itself at the times set in QR Ordering; what you press stays until the next start or end time.';

/** The switches a user sees for a shop status; none while the shop is off or the user may switch nothing. */
export function orderSwitchStates(status: ShopStatus | null, can: (permission: string) => boolean): OrderSwitchState[] {
  if (!status || status.settings?.enabled !== true) return [];
  const orderTypes = status.settings.profile?.orderTypes ?? [];
  return ORDER_SWITCH_KINDS.filter((k) => can(k.permission)).map((k) => {
    const offered = status.offers ? status.offers[k.kind] === true : orderTypes.includes(k.kind);
    const available = status.availability ? status.availability[k.kind] === true : true;
    const on = offered && available;
    const note = status.autoSchedule?.[k.kind]?.enabled === true ? SCHEDULE_NOTE : '';
    const tooltip = !offered
      ? `${k.label} is not offered (Settings → Food Delivery App)`
      : on
        ? `${k.label} is ON: customers can order it in the Tavolen Food Delivery App. Click to switch it off.${note}`
        : `${k.label} is OFF: customers cannot order it. Click to switch it on.${note}`;
    return { ...k, offered, on, available, tooltip };
  });
}
