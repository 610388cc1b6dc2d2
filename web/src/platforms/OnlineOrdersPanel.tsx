import { RefreshCw, Store } from 'lucide-react';
import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { OnlineOrder, PlatformConnection } from '../api/contract/onlineOrders';
import { useEvents } from '../api/events';
import { useSession } from '../api/session';
import { POLL_INTERVAL_MS } from '../api/usePoll';
import { NowContext } from '../ui/clock';
import { loadOnlineOrders, loadOnlineSettings, type OnlineFilter } from './api';
import { OnlineOrderCard } from './OnlineOrderCard';
import { connectionText, endingText, platformLabel, statusLabel } from './platformText';
import '../online/guestOrder.css';
import './platforms.css';

const KINDS = ['online_orders.changed', 'resync'];

interface PanelProps {
  onOpenOrder?: (orderId: string) => void;
  quiet?: boolean;
}

/** Swiggy and Zomato orders: accept or reject before the platform gives up, then move them on. */
export function OnlineOrdersPanel(props: PanelProps) {
  const { can } = useSession();
  // The main PC lists these orders only to those who may view or handle them: nothing to show anyone else.
  return can('online_orders.view') || can('online_orders.manage') ? <ListedOrders {...props} /> : null;
}

interface Failed {
  /** The order as it stood when pressed. */
  order: OnlineOrder;
  failure: string;
  /** The order as last read, once it left the list shown. */
  now: OnlineOrder | null;
}

/** A failed press whose order's card has gone: what failed, and where the order stands now. */
function failedText({ order, failure, now }: Failed): string {
  const name = `${platformLabel(order.platform)} order #${order.displayNo}`;
  if (!now) return `${name}: ${failure} It is no longer among these orders: look at it before you press again.`;
  return `${name}: ${failure} It stands ${statusLabel(now.status)} now${endingText(now) ? ` (${endingText(now)})` : ''}.`;
}

function ListedOrders({ onOpenOrder, quiet = false }: PanelProps) {
  const { can } = useSession();
  const clock = useContext(NowContext);
  const readsSettings = can('settings.manage') || can('online_orders.view');
  const canAct = can('online_orders.manage');
  const [filter, setFilter] = useState<OnlineFilter>('open');
  const [orders, setOrders] = useState<OnlineOrder[] | null>(null);
  const [platforms, setPlatforms] = useState<PlatformConnection[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [now, setNow] = useState(clock);
  const latest = useRef(0);
  // Presses that failed, by order: said here once their card has gone (the order decided or moved on at another till).
  const [failed, setFailed] = useState<Failed[]>([]);
  const failedRef = useRef(failed);
  const noteFailure = useCallback((order: OnlineOrder, failure: string | null) => {
    // Kept at once, so the load the card asks for next reads where the order stands.
    failedRef.current = [...failedRef.current.filter((f) => f.order.id !== order.id), ...(failure === null ? [] : [{ order, failure, now: null }])];
    setFailed(failedRef.current);
  }, []);

  const load = useCallback(() => {
    const mine = ++latest.current;
    // Where a failed press's order stands now, when it is not on the list shown.
    const other: OnlineFilter = filter === 'open' ? 'done' : 'open';
    const reads = failedRef.current.length > 0;
    Promise.all([loadOnlineOrders(filter), readsSettings ? loadOnlineSettings() : null, reads ? loadOnlineOrders(other).catch(() => null) : null]).then(
      ([list, settings, elsewhere]) => {
        if (mine !== latest.current) return;
        setOrders(list);
        if (settings) setPlatforms((settings.platforms ?? []).filter((p) => p.enabled));
        if (elsewhere) {
          failedRef.current = failedRef.current.map((f) => ({ ...f, now: [...list, ...elsewhere].find((o) => o.id === f.order.id) ?? f.now }));
          setFailed(failedRef.current);
        }
        setError(null);
      },
      (failure) => {
        if (mine === latest.current) setError(errorText(failure));
      },
    );
  }, [filter, readsSettings]);

  useEffect(() => {
    const first = setTimeout(load, 0);
    const every = setInterval(() => {
      setNow(clock());
      load();
    }, POLL_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
      latest.current += 1;
    };
  }, [load, clock]);

  useEvents((event) => {
    if (KINDS.includes(event.kind)) load();
  });

  if (quiet && orders === null && error === null) return null;
  if (platforms.length === 0 && orders !== null && orders.length === 0 && filter === 'open' && error === null && failed.length === 0) return null;

  return (
    <section className={quiet ? 'online-panel online-panel--quiet' : 'online-panel'} aria-label="Swiggy and Zomato orders">
      <h2 className="online-panel__title">
        <Store size={18} aria-hidden="true" /> Swiggy &amp; Zomato orders
      </h2>
      {platforms.length > 0 && (
        <ul className="online-panel__chips" aria-label="Platform connections">
          {platforms.map((p) => {
            const { text, tone } = connectionText(p);
            return (
              <li key={p.platform} className={`online-chip online-chip--${tone}`}>
                <Store size={14} aria-hidden="true" /> {text}
              </li>
            );
          })}
        </ul>
      )}
      <div className="online-panel__filters">
        {(
          [
            ['open', 'Open orders'],
            ['done', 'Finished'],
          ] as const
        ).map(([value, text]) => (
          <button key={value} type="button" className={filter === value ? 'online-filter online-filter--on' : 'online-filter'} aria-pressed={filter === value} onClick={() => setFilter(value)}>
            {text}
          </button>
        ))}
        <button type="button" className="link-button online-panel__refresh" onClick={load}>
          <RefreshCw size={14} aria-hidden="true" /> Refresh
        </button>
      </div>
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      {failed
        .filter((f) => orders !== null && !orders.some((o) => o.id === f.order.id))
        .map((f) => (
          <p key={f.order.id} className="error-text online-panel__failed" role="alert">
            {failedText(f)}{' '}
            <button type="button" className="link-button" onClick={() => noteFailure(f.order, null)}>
              Seen
            </button>
          </p>
        ))}
      {orders === null && !error && <p className="online-panel__empty">Loading…</p>}
      {orders !== null && orders.length === 0 && (
        <p className="online-panel__empty">{filter === 'open' ? 'No open online orders. New Swiggy and Zomato orders appear here and ring at the counter.' : 'No finished online orders yet.'}</p>
      )}
      {orders !== null && orders.length > 0 && (
        <div className="online-panel__grid">
          {orders.map((o) => (
            <OnlineOrderCard key={o.id} order={o} now={now} canAct={canAct} onChanged={load} onOpenOrder={onOpenOrder} onFailed={noteFailure} />
          ))}
        </div>
      )}
    </section>
  );
}
