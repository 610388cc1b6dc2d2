import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ApiError, errorText } from '../api/client';
import { answerMayBeLost, checkingText, MayHaveRecorded, OutcomeNotKnown, writeOrRepeat } from '../api/lostAnswer';
import type { Menu, MenuItem } from '../api/contract/menu';
import type { LineRequest, Order, OrderLine } from '../api/contract/orders';
import { newRequestId, requestFor, type KeptRequest } from '../api/requestId';
import { useSession } from '../api/session';
import { menuView, NO_FILTERS, type MenuFilters, type MenuView } from '../menu/filter';
import { needsChooser } from '../menu/prices';
import * as api from './api';
import { settleOpenedOrder } from './createOrder';
import { cancelledLines, groupDishes, liveLines, orderFlags, orderTitle, sendRequestKey, type Dish, type OrderFlags } from './lines';
import { ASK_AGAIN, askAgainStep, showsCancelled, showsCompleted, showsLineSent, showsRate, showsSent, type Recheck, type WriteShows } from './lostWrites';
import { ratePreview, rateName, rateTypes } from './ratePreview';

/** Codes that mean the order or its kitchen state changed at the main PC: reload. */
export const ACT_RELOAD_CODES = new Set(['ORDER_CHANGED', 'NOT_WAITING', 'ALREADY_HELD', 'KITCHEN_CHANGED', 'CHANGE_DECIDED']);
export const STAGE_RELOAD_CODES = new Set(['ORDER_CHANGED', 'NOT_WAITING', 'ALREADY_STARTED']);

const SENT_WHAT = 'the dish was sent to the kitchen';
/** What an order write whose answer was lost and whose outcome no read settled may have done. */
const CHANGE_MAYBE = 'this change may have been made';

export const CANCEL_HELD_ONLY = 'Only whole lines on hold can be taken off here.';

export type StageAction = 'send' | 'hold' | 'cancel';

export interface WorkspaceInputs {
  orderId: string | null;
  menu: Menu;
  refreshKey?: unknown;
  onBack: (message?: string) => void;
  autoCheckout?: boolean;
  initialOrder?: Order | null;
}

export interface OrderWorkspace extends OrderFlags, MenuView {
  orderId: string | null;
  menu: Menu;
  order: Order | null;
  setOrder: (order: Order) => void;
  error: string | null;
  setError: (text: string | null) => void;
  busy: boolean;
  category: string;
  setCategory: (id: string) => void;
  query: string;
  setQuery: (text: string) => void;
  filters: MenuFilters;
  setFilters: (filters: MenuFilters) => void;
  optionsFor: MenuItem | null;
  setOptionsFor: (item: MenuItem | null) => void;
  changing: OrderLine | null;
  setChanging: (line: OrderLine | null) => void;
  cancelling: boolean;
  setCancelling: (open: boolean) => void;
  rateTo: { id: string | null; name: string } | null;
  setRateTo: (rate: { id: string | null; name: string } | null) => void;
  checkout: boolean;
  setCheckout: (open: boolean) => void;
  openCheckoutFor: (orderId: string | null) => void;
  refresh: () => void;
  /** `shows` tells after a lost answer whether the write took effect (see `Recheck`). */
  act: (operation: (order: Order) => Promise<Order>, shows?: Recheck) => Promise<Order | undefined>;
  add: (line: LineRequest) => Promise<void>;
  stage: (action: StageAction, lines: OrderLine[], quantity?: number) => Promise<void>;
  tap: (item: MenuItem) => void;
  live: OrderLine[];
  cancelledLines: OrderLine[];
  dishes: Dish[];
  rateTypes: ReturnType<typeof rateTypes>;
  rateName: (id: string | null) => string;
  pickRate: (id: string | null) => void;
  changeRate: (id: string | null) => Promise<void>;
  sendAll: () => Promise<void>;
  pickedUp: () => Promise<void>;
  closeEmpty: () => Promise<void>;
  confirmCancelOrder: (reason: string) => Promise<void>;
  settled: () => void;
  onBack: (message?: string) => void;
}

/** The working state of one order screen: the order, its dialogs, the menu state and every operation. */
export function useOrderWorkspace(inputs: WorkspaceInputs): OrderWorkspace {
  const { orderId, menu, refreshKey, onBack, autoCheckout = false, initialOrder = null } = inputs;
  const session = useSession();
  const can = session.can;

  // Loaded records and errors are kept per order id, so an answer that comes
  // after a switch lands on its own order and never shows for the new one.
  const [loaded, setLoaded] = useState<Record<string, Order>>({});
  const [errors, setErrors] = useState<Record<string, string | null>>({});
  const [busy, setBusy] = useState(false);
  const [counter, setCounter] = useState(0);
  const [category, setCategory] = useState('');
  const [query, setQuery] = useState('');
  const [filters, setFilters] = useState<MenuFilters>(NO_FILTERS);
  const [optionsFor, setOptionsFor] = useState<MenuItem | null>(null);
  const [changing, setChanging] = useState<OrderLine | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [rateTo, setRateTo] = useState<{ id: string | null; name: string } | null>(null);
  const [checkoutSlot, setCheckoutSlot] = useState<string | null>(autoCheckout ? orderId : null);

  const initial = initialOrder && initialOrder.id === orderId ? initialOrder : null;
  const record = orderId ? loaded[orderId] : undefined;
  const order = orderId === null ? null : record && (!initial || record.version >= initial.version) ? record : initial;

  // Operations read the newest state when called, so their identities stay put.
  const latest = useRef({ order, orderId, menu, onBack });
  useLayoutEffect(() => {
    latest.current = { order, orderId, menu, onBack };
  });
  // The last send of each line, kept with its inputs while no answer came.
  const stageIds = useRef(new Map<string, KeptRequest>());
  // A write whose answer was lost and whose effect the read-back did not show:
  // a later load that shows it clears the error it left.
  const unsure = useRef<{ before: Order; shows: WriteShows } | null>(null);

  // Versions only grow: an answer older than the order in hand (a load that
  // crossed a write) is not shown, and one of the same version changes nothing.
  const store = useCallback(
    (next: Order) =>
      setLoaded((all) => {
        const held = all[next.id];
        return held && held.version >= next.version ? all : { ...all, [next.id]: next };
      }),
    [],
  );
  const errorFor = useCallback(
    (id: string, text: string | null) => setErrors((all) => ((all[id] ?? null) === text ? all : { ...all, [id]: text })),
    [],
  );
  const refresh = useCallback(() => setCounter((n) => n + 1), []);

  useEffect(() => {
    if (orderId === null) return;
    let current = true;
    api.loadOrder(orderId).then(
      (answer) => {
        if (!current) return;
        store(answer);
        const open = unsure.current;
        if (open && open.before.id === answer.id && open.shows(open.before, answer)) {
          unsure.current = null;
          errorFor(answer.id, null);
        }
      },
      (error) => current && errorFor(orderId, errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [orderId, refreshKey, counter, store, errorFor]);

  // An order opened here may be what this person pressed earlier without an answer: opening it settles that.
  const openedOnce = useRef(new Set<string>());
  useEffect(() => {
    if (!order || openedOnce.current.has(order.id)) return;
    openedOnce.current.add(order.id);
    void settleOpenedOrder(order).then((text) => {
      if (text) errorFor(order.id, text);
    });
  }, [order, errorFor]);

  /**
   * After a failure that may have reached the main PC, the order is read back
   * while still busy (so no further write goes out with the old version); when
   * it shows the write, the write counts as done. Unread, or moved with nothing
   * to tell the write by, it may have been made: said so, never as the relay's failure.
   */
  const readBack = useCallback(
    async (before: Order, failure: unknown, shows: WriteShows | undefined): Promise<{ done: Order } | { failure: unknown }> => {
      if (!answerMayBeLost(failure)) return { failure };
      const now = await api.loadOrder(before.id).catch(() => null);
      if (now) store(now);
      if (now && shows?.(before, now)) return { done: now };
      if (shows) unsure.current = { before, shows };
      const unknown = now === null || (!shows && now.version !== before.version);
      return { failure: unknown && !(failure instanceof OutcomeNotKnown) ? new OutcomeNotKnown(failure as ApiError, api.onOrder(CHANGE_MAYBE, before)) : failure };
    },
    [store],
  );

  /** A once-only write whose answer may be lost, judged by asking it again (`ASK_AGAIN`): the order it made, or the failure to show. */
  const askedAgain = useCallback(
    async (before: Order, failure: unknown, operation: (order: Order) => Promise<Order>): Promise<{ done: Order } | { failure: unknown }> => {
      if (!answerMayBeLost(failure)) return { failure };
      const now = await api.loadOrder(before.id).catch(() => null);
      if (now) store(now);
      const step = askAgainStep(before, now);
      if (step === 'not made') return { failure };
      if (step === 'unsure') return { failure: new MayHaveRecorded(null) };
      try {
        const answer = await operation(before);
        store(answer);
        return { done: answer };
      } catch (again) {
        return { failure: answerMayBeLost(again) ? new MayHaveRecorded(null) : again };
      }
    },
    [store],
  );

  const act = useCallback(
    async (operation: (order: Order) => Promise<Order>, shows?: Recheck) => {
      const current = latest.current.order;
      if (!current) return undefined;
      setBusy(true);
      errorFor(current.id, null);
      unsure.current = null;
      try {
        const next = await operation(current);
        store(next);
        return next;
      } catch (error) {
        const outcome =
          shows === ASK_AGAIN ? await askedAgain(current, error, operation) : await readBack(current, error, shows);
        if ('done' in outcome) return outcome.done;
        if (outcome.failure instanceof ApiError && ACT_RELOAD_CODES.has(outcome.failure.code)) refresh();
        errorFor(current.id, errorText(outcome.failure));
        return undefined;
      } finally {
        setBusy(false);
      }
    },
    [askedAgain, errorFor, readBack, refresh, store],
  );

  const add = useCallback(
    async (line: LineRequest) => {
      setOptionsFor(null);
      const requestId = newRequestId();
      await act((o) => api.addLines(o, requestId, [line]), ASK_AGAIN);
    },
    [act],
  );

  const stage = useCallback(
    async (action: StageAction, lines: OrderLine[], quantity?: number) => {
      const first = latest.current.order;
      if (!first) return;
      let working: Order = first;
      // Cancelling here takes off held food only, whole lines only: sent food
      // needs a reason and a manager elsewhere, so a caller mistake stops here.
      const units = lines.reduce((sum, l) => sum + l.quantity, 0);
      if (action === 'cancel' && (lines.some((l) => !(l.status === 'new' && l.held)) || (quantity ?? units) < units)) {
        errorFor(working.id, CANCEL_HELD_ONLY);
        return;
      }
      setBusy(true);
      errorFor(working.id, null);
      let left = quantity ?? Infinity;
      try {
        for (const line of lines) {
          if (left <= 0) break;
          const take = Math.min(left, line.quantity);
          const part = take < line.quantity ? take : undefined;
          const lineKey = `${working.id}:${line.id}`;
          try {
            if (action === 'send') {
              const request = requestFor(stageIds.current.get(lineKey) ?? null, sendRequestKey(working, line.id, part));
              stageIds.current.set(lineKey, request);
              const from: Order = working;
              let lost = false;
              // No answer: the same request goes once more by itself; the main PC sends the dish once for it.
              working = await writeOrRepeat(() => api.sendLine(from, line.id, request.requestId, part), SENT_WHAT, undefined, () => {
                lost = true;
                unsure.current = { before: from, shows: showsLineSent(line.id, part === undefined ? 0 : line.quantity - part) };
                errorFor(from.id, checkingText('the dish may have been sent to the kitchen'));
              });
              stageIds.current.delete(lineKey);
              if (lost) {
                // A repeat is answered as the first send was: the order as it stands now is read back.
                const now: Order | null = await api.loadOrder(from.id).catch(() => null);
                if (now && now.version >= working.version) working = now;
                unsure.current = null;
                errorFor(from.id, null);
              }
            } else if (action === 'hold') {
              working = await api.holdLine(working, line.id, part);
            } else {
              working = await api.cancelHeldLine(working, line.id);
            }
          } catch (error) {
            if (api.mainPcAnswered(error)) {
              if (action === 'send') stageIds.current.delete(lineKey);
              if (STAGE_RELOAD_CODES.has((error as ApiError).code)) refresh();
            }
            errorFor(working.id, errorText(error));
            break;
          }
          left -= take;
        }
      } finally {
        store(working);
        setBusy(false);
      }
    },
    [errorFor, refresh, store],
  );

  const tap = useCallback(
    (item: MenuItem) => {
      if (!item.isAvailable) return;
      const { order: current, menu: m } = latest.current;
      const chooser = current
        ? needsChooser(item, current.priceChannel ?? null, current.priceTypeId ?? null, m.hideUnpriced ?? false)
        : item.variants.length > 0 || item.modifierGroupIds.length > 0;
      if (chooser) setOptionsFor(item);
      else void add({ menuItemId: item.id, quantity: 1 });
    },
    [add],
  );

  const types = useMemo(() => rateTypes(order, menu), [order, menu]);
  const nameOfRate = useCallback((id: string | null) => rateName(types, id), [types]);

  const changeRate = useCallback(
    async (id: string | null) => {
      await act((o) => api.setPriceType(o, id), showsRate(id));
    },
    [act],
  );

  const pickRate = useCallback(
    (id: string | null) => {
      const current = latest.current.order;
      if (!current) return;
      if (ratePreview(current, latest.current.menu, id).changed === 0) void changeRate(id);
      else setRateTo({ id, name: nameOfRate(id) });
    },
    [changeRate, nameOfRate],
  );

  const sendAll = useCallback(async () => {
    if (await act(api.sendOrder, showsSent)) latest.current.onBack();
  }, [act]);

  const closeEmpty = useCallback(async () => {
    if (await act(api.completeOrder, showsCompleted)) latest.current.onBack();
  }, [act]);

  const flags = orderFlags(order, can);

  const pickedUp = useCallback(async () => {
    const current = latest.current.order;
    if (!current?.platformId) return;
    const platform = current.platformName || 'the platform';
    setBusy(true);
    errorFor(current.id, null);
    unsure.current = null;
    try {
      try {
        await api.chargePlatform(current);
      } catch (error) {
        const outcome = await readBack(current, error, showsCompleted);
        if ('failure' in outcome) throw outcome.failure;
      }
      latest.current.onBack(`Picked up · ${orderTitle(current)} · charged to ${platform}`);
    } catch (error) {
      errorFor(current.id, errorText(error));
    } finally {
      setBusy(false);
    }
  }, [errorFor, readBack]);

  const confirmCancelOrder = useCallback(
    async (reason: string) => {
      const current = latest.current.order;
      if (!current) return;
      try {
        store(await api.cancelOrder(current, reason));
      } catch (error) {
        const outcome = await readBack(current, error, showsCancelled);
        if ('failure' in outcome) {
          // A stale cancel would fail again and again: load the order so the next try can succeed.
          if (error instanceof ApiError && ACT_RELOAD_CODES.has(error.code)) refresh();
          throw outcome.failure;
        }
      }
      setCancelling(false);
      latest.current.onBack();
    },
    [readBack, refresh, store],
  );

  const setOrder = useCallback((next: Order) => store(next), [store]);
  const setError = useCallback(
    (text: string | null) => {
      const id = latest.current.orderId;
      if (id !== null) errorFor(id, text);
    },
    [errorFor],
  );
  const setCheckout = useCallback((open: boolean) => setCheckoutSlot(open ? latest.current.orderId : null), []);
  const settled = useCallback(() => {
    setCheckoutSlot(null);
    latest.current.onBack();
  }, []);

  const view = useMemo(() => menuView(menu, category, query, filters), [menu, category, query, filters]);
  const live = liveLines(order);

  return {
    ...flags,
    ...view,
    orderId,
    menu,
    order,
    setOrder,
    error: orderId !== null ? (errors[orderId] ?? null) : null,
    setError,
    busy,
    category,
    setCategory,
    query,
    setQuery,
    filters,
    setFilters,
    optionsFor,
    setOptionsFor,
    changing,
    setChanging,
    cancelling,
    setCancelling,
    rateTo,
    setRateTo,
    checkout: checkoutSlot !== null && checkoutSlot === orderId,
    setCheckout,
    openCheckoutFor: setCheckoutSlot,
    refresh,
    act,
    add,
    stage,
    tap,
    live,
    cancelledLines: cancelledLines(order),
    dishes: groupDishes(live),
    rateTypes: types,
    rateName: nameOfRate,
    pickRate,
    changeRate,
    sendAll,
    pickedUp,
    closeEmpty,
    confirmCancelOrder,
    settled,
    onBack,
  };
}
