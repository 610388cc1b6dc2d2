import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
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
  /** Runs one user action's requests together, then reloads whatever happened. */
  runAction: (requests: (() => Promise<unknown>)[]) => Promise<void>;
}

export function useKitchenData(section: string | null, beep: () => void = playBeep): KitchenData {
  const [cards, setCards] = useState<KitchenCard[]>([]);
  const [requests, setRequests] = useState<KitchenCancelRequest[]>([]);
  const [requestsStale, setRequestsStale] = useState<string | null>(null);
  const { menu, reload: reloadMenu, replace: setMenu } = useMenu();
  const [error, setError] = useState<ErrorLine | null>(null);
  const [reload, setReload] = useState(0);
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
      },
      (failure) => {
        if (current) setError({ text: errorText(failure), holdOnce: false });
      },
    );
    return () => {
      current = false;
    };
  }, [section, reload]);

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
      if (event.kind === 'resync' || event.kind === 'order.changed') setReload((n) => n + 1);
      // A failed menu load leaves the sections and the stock count as they were.
      if (reloadsMenu(event)) reloadMenu();
    }, [reloadMenu]),
  );

  const hasCancelled = cards.some((card) => card.cancelled.length > 0);
  useEffect(() => {
    if (!hasCancelled) return;
    const timer = setInterval(() => setReload((n) => n + 1), RELOAD_PERIOD_MS);
    return () => clearInterval(timer);
  }, [hasCancelled]);

  const runAction = useCallback(async (calls: (() => Promise<unknown>)[]) => {
    setError(null);
    const results = await Promise.allSettled(calls.map((call) => call()));
    const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    if (failed) setError({ text: errorText(failed.reason), holdOnce: true });
    setReload((n) => n + 1);
  }, []);

  return { cards, requests, requestsStale, menu, setMenu, error: error?.text ?? null, runAction };
}
