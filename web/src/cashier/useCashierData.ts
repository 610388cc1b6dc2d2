import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { Menu } from '../api/contract/menu';
import type { Order } from '../api/contract/orders';
import type { Floor } from '../api/contract/tables';
import { useEvents, type ServerEvent } from '../api/events';
import { loadMenu } from '../menu/api';
import { loadFloorsAndOrders } from './api';

export interface Counters {
  tables: number;
  menu: number;
  billRequests: number;
  resyncs: number;
  /** The order the last "order.changed" named, and how many such notices came. */
  orderEvent: { id: string | null; count: number };
}

export interface CashierData {
  floors: Floor[];
  orders: Order[];
  menu: Menu | null;
  error: string | null;
  counters: Counters;
  /** Loads the floors and orders again. */
  reload: () => void;
  /** Changes on every notice about this order and on every resync, so the open order reloads. */
  refreshKeyFor: (orderId: string | null) => number;
}

const START: Counters = { tables: 0, menu: 0, billRequests: 0, resyncs: 0, orderEvent: { id: null, count: 0 } };

/** What the change notices raise. */
export function countEvent(c: Counters, event: ServerEvent): Counters {
  switch (event.kind) {
    case 'resync':
      return { ...c, tables: c.tables + 1, menu: c.menu + 1, resyncs: c.resyncs + 1, billRequests: c.billRequests + 1 };
    case 'tables.changed':
      return { ...c, tables: c.tables + 1 };
    case 'menu.changed':
      return { ...c, menu: c.menu + 1 };
    case 'order.changed':
      return { ...c, tables: c.tables + 1, orderEvent: { id: event.id ?? null, count: c.orderEvent.count + 1 } };
    case 'bill_requests.changed':
      return { ...c, billRequests: c.billRequests + 1 };
    default:
      return c;
  }
}

export const refreshKey = (c: Counters, orderId: string | null) =>
  c.resyncs + (orderId !== null && c.orderEvent.id === orderId ? c.orderEvent.count : 0);

/**
 * The layouts' data: floors with the open orders, and the menu, each
 * loaded at mount and whenever its counter moves. An answer that comes after
 * a newer load of its kind began, or after the layout closed, is dropped.
 */
export function useCashierData(): CashierData {
  const [counters, setCounters] = useState(START);
  const [lists, setLists] = useState<{ floors: Floor[]; orders: Order[] }>({ floors: [], orders: [] });
  const [menu, setMenu] = useState<Menu | null>(null);
  // Each load clears only its own failure: a failed menu stays said until a menu load succeeds.
  const [listsError, setListsError] = useState<string | null>(null);
  const [menuError, setMenuError] = useState<string | null>(null);

  useEvents((event) => setCounters((c) => countEvent(c, event)));

  useEffect(() => {
    let live = true;
    loadFloorsAndOrders().then(
      ([floors, orders]) => {
        if (!live) return;
        setLists({ floors, orders });
        setListsError(null);
      },
      (failure) => live && setListsError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [counters.tables]);

  useEffect(() => {
    let live = true;
    loadMenu().then(
      (answer) => {
        if (!live) return;
        setMenu(answer);
        setMenuError(null);
      },
      (failure) => live && setMenuError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [counters.menu]);

  const reload = useCallback(() => setCounters((c) => ({ ...c, tables: c.tables + 1 })), []);
  const refreshKeyFor = useCallback((orderId: string | null) => refreshKey(counters, orderId), [counters]);

  return { ...lists, menu, error: listsError ?? menuError, counters, reload, refreshKeyFor };
}
