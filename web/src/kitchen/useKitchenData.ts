import { useCallback, useEffect, useEffectEvent, useMemo, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { KitchenCancelRequest, Menu, MenuSection } from '../api/contract';
import { useEvents, type ServerEvent } from '../api/events';
import { reloadsMenu, useMenu } from '../menu/useMenu';
import { playBeep } from './beep';
import { buildCards, hasNewId, type KitchenCard } from './cards';
import { loadCancelRequests, loadTickets } from './kitchenApi';
import { RELOAD_PERIOD_MS } from './steps';

/** The kitchen sections the display offers, in the menu's order. */
export function displaySections(menu: Menu | null): MenuSection[] {
  return (menu?.sections ?? []).filter((s) => s.isActive && s.showOnDisplay !== false);
}

export function outOfStockCount(menu: Menu | null): number {
  return (menu?.items ?? []).filter((item) => item.isActive && !item.isAvailable).length;
}

/** The error line: who raised it decides which load may clear it. */
interface ErrorLine {
  text: string;
  /** A failed action keeps its message through the reload it raises itself. */
  holdOnce: boolean;
}

export interface KitchenData {
  cards: KitchenCard[];
  requests: KitchenCancelRequest[];
  /** Set while the last cancel-requests load failed; the list shown is the one before. */
  requestsStale: string | null;
  menu: Menu | null;
  /** Puts the menu a stock change answered in place. */
  setMenu: (menu: Menu) => void;
  error: string | null;
  /**
   * Runs one user action's requests together, then reloads whatever happened.
   * `key` names what the action acts on (a card, a cancel request): while it
   * is in flight, and until the reload after it came in, `busy` holds the key
   * and another action on it sends nothing.
   */
  runAction: (key: string, requests: (() => Promise<unknown>)[]) => Promise<void>;
  busy: ReadonlySet<string>;
}

export function useKitchenData(section: string | null, beep: () => void = playBeep): KitchenData {
  const [cards, setCards] = useState<KitchenCard[]>([]);
  const [requests, setRequests] = useState<KitchenCancelRequest[]>([]);
  const [requestsStale, setRequestsStale] = useState<string | null>(null);
  const { menu, reload: reloadMenu, replace: setMenu } = useMenu();
  const [error, setError] = useState<ErrorLine | null>(null);
  const [reload, setReload] = useState(0);
  // Reloads are numbered: an action's key is let go by the first load that starts after it.
  const loads = useRef(0);
  const reloadNow = useCallback(() => {
    loads.current += 1;
    setReload(loads.current);
  }, []);
  /** Keys in flight (0) or waiting for the load numbered with their value. */
  const [held, setHeld] = useState<ReadonlyMap<string, number>>(() => new Map());
  const inFlight = useRef(new Set<string>());
  const letGo = useCallback((loaded: number) => {
    setHeld((map) => {
      const done = [...map].filter(([, waiting]) => waiting !== 0 && waiting <= loaded).map(([key]) => key);
      if (done.length === 0) return map;
      const next = new Map(map);
      for (const key of done) {
        next.delete(key);
        inFlight.current.delete(key);
      }
      return next;
    });
  }, []);
  const ticketIds = useRef<Set<string> | null>(null);
  const requestIds = useRef<Set<string> | null>(null);
  const beepNow = useEffectEvent(() => beep());

  useEffect(() => {
    let current = true;
    loadTickets(section).then(
      (answer) => {
        if (!current) return;
        if (hasNewId(ticketIds.current, answer)) beepNow();
        ticketIds.current = new Set(answer.map((t) => t.id));
        setCards((previous) => buildCards(answer, previous));
        setError((line) => (line?.holdOnce ? { ...line, holdOnce: false } : null));
        letGo(reload);
      },
      (failure) => {
        if (!current) return;
        setError({ text: errorText(failure), holdOnce: false });
        letGo(reload);
      },
    );
    return () => {
      current = false;
    };
  }, [section, reload, letGo]);

  useEffect(() => {
    let current = true;
    loadCancelRequests().then(
      (answer) => {
        if (!current) return;
        if (hasNewId(requestIds.current, answer)) beepNow();
        requestIds.current = new Set(answer.map((r) => r.id));
        setRequests(answer);
        setRequestsStale(null);
      },
      (failure) => {
        // Keep the requests shown: a kitchen that loses sight of one may cook a cancelled dish.
        if (current) setRequestsStale(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [reload]);

  useEvents(
    useCallback((event: ServerEvent) => {
      if (event.kind === 'resync' || event.kind === 'order.changed') reloadNow();
      // A failed menu load leaves the sections and the stock count as they were.
      if (reloadsMenu(event)) reloadMenu();
    }, [reloadMenu, reloadNow]),
  );

  const hasCancelled = cards.some((card) => card.cancelled.length > 0);
  useEffect(() => {
    if (!hasCancelled) return;
    const timer = setInterval(reloadNow, RELOAD_PERIOD_MS);
    return () => clearInterval(timer);
  }, [hasCancelled, reloadNow]);

  const runAction = useCallback(
    async (key: string, calls: (() => Promise<unknown>)[]) => {
      // A second tap while the first is on its way (a slow answer) sends nothing.
      if (inFlight.current.has(key)) return;
      inFlight.current.add(key);
      setHeld((map) => new Map(map).set(key, 0));
      setError(null);
      const results = await Promise.allSettled(calls.map((call) => call()));
      const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
      if (failed) setError({ text: errorText(failed.reason), holdOnce: true });
      reloadNow();
      // Held until the reload shows where the action left things: the old step's button must not send it again.
      const upTo = loads.current;
      setHeld((map) => new Map(map).set(key, upTo));
    },
    [reloadNow],
  );

  const busy = useMemo(() => new Set(held.keys()), [held]);
  return { cards, requests, requestsStale, menu, setMenu, error: error?.text ?? null, runAction, busy };
}
