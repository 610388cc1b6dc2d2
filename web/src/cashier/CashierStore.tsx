import { createContext, useContext, useState } from 'react';
import { newOrderDraft, type OrderDraft } from '../orders/draft';

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';
export type ClassicTab = OrderType | 'bills' | 'reservations' | 'qr';
export type ModernView = 'tables' | 'menu' | 'orders' | 'bills' | 'reservations' | 'qr' | 'reports';

/** The Modern layout's navigation state, kept whole. */
export interface ModernState {
  view: ModernView;
  /** The menu page was opened from the navigation, not from a table or order. */
  browse: boolean;
  tableId: string | null;
  orderId: string | null;
  orderType: OrderType;
  /** "Show" filter: empty for all, "__running", "__dine_in" or a floor id. */
  floor: string;
  search: string;
  state: string;
  draft: OrderDraft;
}

/**
 * Where the cashier is, shared by both layouts so that a change of theme
 * keeps the user in place. One mutable object per opening of Cashier
 * Control: layouts read it when they mount and write it as the user moves.
 */
export interface CashierStore {
  tab: ClassicTab;
  /** Classic floor strip; null for all floors. */
  floorId: string | null;
  /** The order open for editing; null for none. */
  openOrderId: string | null;
  two: ModernState;
  /**
   * Orders opened by a tap on a free table and not yet released. Kept here,
   * not in a layout, so that a theme switch or a failed release does not
   * forget them; they are released when left empty and on sign-out.
   */
  tapped: Set<string>;
}

export const newCashierStore = (): CashierStore => ({
  tab: 'dine_in',
  floorId: null,
  openOrderId: null,
  two: {
    view: 'tables',
    browse: false,
    tableId: null,
    orderId: null,
    orderType: 'dine_in',
    floor: '',
    search: '',
    state: 'all',
    draft: newOrderDraft(),
  },
  tapped: new Set(),
});

const TAB_PAGES: readonly ModernView[] = ['bills', 'reservations', 'qr'];

/** What the Modern layout writes on every change of its state. */
export function writeModernState(store: CashierStore, two: ModernState): void {
  store.two = two;
  store.tab = TAB_PAGES.includes(two.view) ? (two.view as ClassicTab) : two.orderType;
  store.openOrderId = two.view === 'tables' || two.view === 'menu' ? two.orderId : null;
}

/** What the Classic layout writes when its tab, floor or open order changes. */
export function writeClassicState(store: CashierStore, classic: Pick<CashierStore, 'tab' | 'floorId' | 'openOrderId'>): void {
  store.tab = classic.tab;
  store.floorId = classic.floorId;
  store.openOrderId = classic.openOrderId;
}

export const CashierStoreContext = createContext<CashierStore | null>(null);

/** The store of the enclosing Cashier Control, or a private one with the same defaults. */
export function useCashierStore(): CashierStore {
  const provided = useContext(CashierStoreContext);
  const [own] = useState(newCashierStore);
  return provided ?? own;
}
