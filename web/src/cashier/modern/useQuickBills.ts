import { useCallback, useEffect, useRef, useState } from 'react';
import { ApiError, errorText } from '../../api/client';
import type { Order } from '../../api/contract/orders';
import { createFromStation, quickBillBody } from '../../orders/createOrder';
import type { CreationHooks } from '../../orders/pendingCreation';
import { completeEmptyOrder, loadOrderById } from '../api';
import { readLeftOpen, releasable, writeLeftOpen, type LeftOpen } from './quickBills';

export interface QuickBills {
  /** Opens a takeaway order at once; throws the failure. */
  create: (hooks?: CreationHooks) => Promise<Order>;
  /** Empty quick bills whose release failed, kept on this PC until released. */
  leftOpen: LeftOpen[];
  /** The last failure of a release, for the list. */
  leftOpenError: string | null;
  /** Tries the release of one of them again. */
  close: (entry: LeftOpen) => void;
}

/**
 * Quick bills made here. A quick bill whose answer was lost is sent again
 * with its own request id, so a press after a lost answer gets the order the
 * first press made rather than a second one. A quick bill left with nothing
 * on it is completed; when that fails it goes on a list that outlives the
 * layout and is tried again at the next mount.
 */
export function useQuickBills(userId: string, activeOrderId: string | null, onReleased: () => void): QuickBills {
  const made = useRef(new Map<string, number>());
  const releasing = useRef(new Set<string>());
  const [leftOpen, setLeftOpen] = useState<LeftOpen[]>(() => readLeftOpen(userId));
  const [leftOpenError, setLeftOpenError] = useState<string | null>(null);
  const latest = useRef({ userId, onReleased });
  useEffect(() => {
    latest.current = { userId, onReleased };
  });

  const keep = useCallback((entry: LeftOpen, on: boolean) => {
    setLeftOpen((list) => {
      const rest = list.filter((e) => e.id !== entry.id);
      const next = on ? [...rest, entry] : rest;
      writeLeftOpen(latest.current.userId, next);
      return next;
    });
  }, []);

  const release = useCallback(
    async (entry: LeftOpen) => {
      if (releasing.current.has(entry.id)) return;
      releasing.current.add(entry.id);
      try {
        const order = await loadOrderById(entry.id);
        if (releasable(order)) {
          await completeEmptyOrder(order);
          latest.current.onReleased();
        }
        keep(entry, false);
        setLeftOpenError(null);
      } catch (failure) {
        // An order the main PC no longer knows is nothing to close.
        if (failure instanceof ApiError && failure.status === 404) keep(entry, false);
        else {
          keep(entry, true);
          setLeftOpenError(errorText(failure));
        }
      } finally {
        releasing.current.delete(entry.id);
      }
    },
    [keep],
  );

  // The ones an earlier layout could not release.
  useEffect(() => {
    const timer = setTimeout(() => {
      for (const entry of readLeftOpen(userId)) void release(entry);
    }, 0);
    return () => clearTimeout(timer);
  }, [userId, release]);

  // Leaving a quick bill made here (once: it leaves the set).
  const previous = useRef(activeOrderId);
  useEffect(() => {
    const left = previous.current;
    previous.current = activeOrderId;
    if (left === null || left === activeOrderId || !made.current.has(left)) return;
    const orderNumber = made.current.get(left)!;
    made.current.delete(left);
    void release({ id: left, orderNumber });
  }, [activeOrderId, release]);

  const create = useCallback(async (hooks: CreationHooks = {}) => {
    // After a lost answer the same request goes again, so a quick bill is made once (see `createFromStation`).
    const order = await createFromStation(quickBillBody(''), hooks);
    // An earlier press for another order opens that order: only a takeaway without customer counts as a quick bill.
    if (order.orderType === 'takeaway' && !order.customerName && order.tableId === null) made.current.set(order.id, order.orderNumber);
    return order;
  }, []);

  return { create, leftOpen, leftOpenError, close: (entry) => void release(entry) };
}
