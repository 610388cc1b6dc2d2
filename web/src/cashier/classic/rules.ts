import { Armchair, Bike, CalendarCheck, Crown, Layers, QrCode, ReceiptText, ShoppingBag, Snowflake, Sun, Users, Utensils, Wine, type LucideIcon } from 'lucide-react';
import type { Order, OrderType } from '../../api/contract/orders';
import type { Floor, Table } from '../../api/contract/tables';
import { FLOOR_COLOURS, floorsOfKind } from '../../tables/gridRules';
import type { StripTile } from '../../ui/TileStrip';
import type { ClassicTab } from '../CashierStore';

export interface ClassicTabInfo {
  id: ClassicTab;
  label: string;
  icon: LucideIcon;
  color: string;
  count: number | null;
}

/** The tabs this user sees, with their counts. `qrWaiting` is null while nothing counts QR orders. */
export function classicTabs(orders: readonly Pick<Order, 'orderType'>[], can: (p: string) => boolean, qrWaiting: number | null, appWaiting = { takeaway: 0, delivery: 0 }): ClassicTabInfo[] {
  const count = (type: OrderType) => orders.filter((o) => o.orderType === type).length;
  const tabs: ClassicTabInfo[] = [
    { id: 'dine_in', label: 'Dine-in', icon: Utensils, color: '#f97316', count: count('dine_in') },
    { id: 'takeaway', label: 'Takeaway', icon: ShoppingBag, color: '#3b82f6', count: count('takeaway') + appWaiting.takeaway },
    { id: 'delivery', label: 'Delivery', icon: Bike, color: '#22c55e', count: count('delivery') + appWaiting.delivery },
  ];
  if (can('bills.settle') || can('bills.refund')) tabs.push({ id: 'bills', label: 'Bills', icon: ReceiptText, color: '#8b5cf6', count: null });
  if (can('reservations.manage') || can('orders.create')) tabs.push({ id: 'reservations', label: 'Reservations', icon: CalendarCheck, color: '#14b8a6', count: null });
  if (qrWaiting !== null) tabs.push({ id: 'qr', label: 'QR Orders', icon: QrCode, color: '#2563eb', count: qrWaiting });
  return tabs;
}

/** A stored tab the user may not see (rights differ, QR gone) falls back to Dine-in. */
export const shownTab = (tab: ClassicTab, tabs: readonly ClassicTabInfo[]): ClassicTab => (tabs.some((t) => t.id === tab) ? tab : 'dine_in');

const FLOOR_ICONS: [RegExp, LucideIcon][] = [
  [/terrace|roof|garden|outdoor|patio|lawn|open/i, Sun],
  [/\bac\b|a\/c|air ?con|cool|chill/i, Snowflake],
  [/bar|lounge|pub/i, Wine],
  [/vip|private|royal|premium|exclusive/i, Crown],
  [/family|party|banquet|hall|group/i, Users],
  [/dining|restaurant|main|ground|table/i, Armchair],
];

export const floorIcon = (name: string): LucideIcon => FLOOR_ICONS.find(([pattern]) => pattern.test(name))?.[1] ?? Layers;

const active = (f: Floor) => f.tables.filter((t) => t.isActive);

/** The floor (or section) strip: All, then each floor with its active tables counted and how many are busy. */
export function floorTiles(floors: readonly Floor[], allIcon: LucideIcon, word: 'table' | 'box'): StripTile[] {
  const plural = word === 'table' ? 'tables' : 'boxes';
  return [
    { id: '', label: 'All', icon: allIcon, count: floors.reduce((n, f) => n + active(f).length, 0) },
    ...floors.map((f, i) => {
      const tables = active(f);
      const busy = tables.filter((t) => t.openOrder).length;
      return {
        id: f.id,
        label: f.name,
        icon: floorIcon(f.name),
        color: FLOOR_COLOURS[i % FLOOR_COLOURS.length],
        count: tables.length,
        title: `${busy} of ${tables.length} ${tables.length === 1 ? word : plural} busy`,
      };
    }),
  ];
}

/** The dine-in floors, and those of them chosen (all for none or a floor that is gone). */
export function dineInView(floors: readonly Floor[], floorId: string | null) {
  const dineIn = floorsOfKind(floors, 'dine_in');
  const chosen = floorId ? dineIn.filter((f) => f.id === floorId) : [];
  const shown = chosen.length > 0 ? chosen : dineIn;
  return {
    floors: dineIn,
    selected: chosen.length > 0 ? floorId : null,
    tables: shown.flatMap(active),
    label: chosen.length > 0 ? `${chosen[0].name} tables` : 'Tables',
  };
}

export interface BoxesView {
  /** Sections (floors of this kind) with at least one active box. */
  sections: Floor[];
  hasBoxes: boolean;
  loose: Order[];
  boxes: Table[];
  gridLabel: string;
  message: string | null;
}

const NAMES = { takeaway: 'takeaway', delivery: 'delivery' } as const;

/** What the Takeaway or Delivery tab shows for its section choice and "Running" toggle. */
export function boxesView(floors: readonly Floor[], orders: readonly Order[], type: 'takeaway' | 'delivery', section: string, running: boolean, appCount = 0): BoxesView {
  const sections = floorsOfKind(floors, type).filter((f) => active(f).length > 0);
  const hasBoxes = sections.length > 0;
  const ofType = orders.filter((o) => o.orderType === type);
  const loose = hasBoxes ? ofType.filter((o) => !o.tableId || !sections.some((f) => f.tables.some((t) => t.id === o.tableId))) : ofType;
  const chosen = sections.some((f) => f.id === section) ? sections.filter((f) => f.id === section) : sections;
  const boxes = chosen.flatMap(active).filter((b) => !running || b.openOrder);
  const word = NAMES[type];
  const Title = word[0].toUpperCase() + word.slice(1);
  let message: string | null = null;
  if (!hasBoxes && ofType.length === 0 && appCount === 0) message = `No open ${word} orders.`;
  else if (running && boxes.length === 0 && loose.length === 0 && appCount === 0) message = `No running ${word} orders.`;
  return {
    sections,
    hasBoxes,
    loose,
    boxes,
    gridLabel: hasBoxes ? `${Title} boxes` : `${Title} orders`,
    message,
  };
}

/** The menu bar's filter badge: a food type counts one, hiding sold-out items one. */
export const filtersOn = (f: { foodType: string; availableOnly: boolean }) => (f.foodType ? 1 : 0) + (f.availableOnly ? 1 : 0);
