import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { apiObject, errorText } from '../api/client';
import type { KitchenCancelRequest, KitchenSection } from '../api/contract';
import { useEvents, type ServerEvent } from '../api/events';
import { playBeep } from './beep';
import { buildCards, hasNewId, type KitchenCard } from './cards';
import { loadCancelRequests, loadTickets } from './kitchenApi';
import { RELOAD_PERIOD_MS } from './steps';

/** What the display reads of the menu record: its sections and the items' stock. */
export interface KitchenMenu {
  sections?: KitchenSection[] | null;
  items: { isActive?: boolean; isAvailable?: boolean }[];
}

export function displaySections(menu: KitchenMenu | null): KitchenSection[] {
  return (menu?.sections ?? []).filter((s) => s.isActive && s.showOnDisplay !== false);
}

export function outOfStockCount(menu: KitchenMenu | null): number {
  return (menu?.items ?? []).filter((item) => item.isActive && item.isAvailable === false).length;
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
  menu: KitchenMenu | null;
  setMenu: (menu: KitchenMenu) => void;
  error: string | null;
  /** Runs one user action's requests together, then reloads whatever happened. */
  runAction: (requests: (() => Promise<unknown>)[]) => Promise<void>;
}

export function useKitchenData(section: string | null, beep: () => void = playBeep): KitchenData {
  const [cards, setCards] = useState<KitchenCard[]>([]);
  const [requests, setRequests] = useState<KitchenCancelRequest[]>([]);
  const [requestsStale, setRequestsStale] = useState<string | null>(null);
  const [menu, setMenu] = useState<KitchenMenu | null>(null);
  const [error, setError] = useState<ErrorLine | null>(null);
  const [reload, setReload] = useState(0);
  const [menuReload, setMenuReload] = useState(0);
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

  useEffect(() => {
    let current = true;
    apiObject<KitchenMenu>('GET', '/api/v1/menu').then(
      (answer) => {
        if (current) setMenu(answer);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [menuReload]);

  useEvents(
    useCallback((event: ServerEvent) => {
      if (event.kind === 'resync' || event.kind === 'order.changed') setReload((n) => n + 1);
      if (event.kind === 'resync' || event.kind === 'menu.changed') setMenuReload((n) => n + 1);
    }, []),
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
