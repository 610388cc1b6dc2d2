/**
 * The order screen as the browser tests drive it until the cashier layouts
 * exist: the menu browser beside the order panel, with the order's dialogs.
 * Query: order=<id>, look=modern|classic, live=0 (the order is not reloaded
 * on change notices, as on a station whose event socket is down),
 * theme=classic|blue (the page takes Cashier Control's root attributes, so
 * dialogs such as the checkout look as they do there). The signed-in user's
 * shift is loaded as Cashier Control does.
 */
import { useCallback, useState } from 'react';
import type { Menu, MenuItem } from '../api/contract/menu';
import { useEvents } from '../api/events';
import { makeSession, SessionContext, useSession, type StaffUser } from '../api/session';
import { MenuBrowser } from '../menu/MenuBrowser';
import { reloadsMenu, useMenu } from '../menu/useMenu';
import { OrderActions } from '../orders/OrderActions';
import { OwedWatch } from '../owed/OwedWatch';
import { ShiftProvider } from '../shifts/ShiftContext';
import { OrderPanel, type OrderDraft } from '../orders/OrderPanel';
import { useOrderWorkspace } from '../orders/useOrderWorkspace';

const EMPTY_DRAFT: OrderDraft = { guests: '2', phone: '', name: '', address: '', note: '', customerId: '' };

declare global {
  interface Window {
    __back: string[];
  }
}
window.__back = [];

const theme = new URLSearchParams(location.search).get('theme');
if (theme) {
  // Classic is the theme without the attribute.
  if (theme === 'blue') document.documentElement.setAttribute('data-cashier-theme', 'blue');
  document.documentElement.setAttribute('data-cashier-control', 'open');
}

export default function OrderHarness({ user }: { user: StaffUser }) {
  const session = makeSession(user, () => undefined);
  const { menu, error, reload } = useMenu();
  const [refreshKey, setRefreshKey] = useState(0);
  const params = new URLSearchParams(location.search);
  const orderId = params.get('order');
  const live = params.get('live') !== '0';

  useEvents((event) => {
    if (reloadsMenu(event)) reload();
    if (live && (event.kind === 'resync' || (event.kind === 'order.changed' && event.id === orderId))) setRefreshKey((n) => n + 1);
  });

  if (!menu) return <p data-testid="menu-state">{error ?? 'Loading…'}</p>;
  return (
    <SessionContext.Provider value={session}>
      <ShiftProvider>
        <OwedWatch>
          <OrderScreen orderId={orderId} menu={menu} refreshKey={refreshKey} />
        </OwedWatch>
      </ShiftProvider>
    </SessionContext.Provider>
  );
}

function OrderScreen({ orderId, menu, refreshKey }: { orderId: string | null; menu: Menu; refreshKey: number }) {
  const [back, setBack] = useState<string | null>(null);
  const [draft, setDraft] = useState(EMPTY_DRAFT);
  const look = new URLSearchParams(location.search).get('look') === 'classic' ? 'classic' : 'modern';
  const onBack = useCallback((message?: string) => {
    window.__back.push(message ?? '');
    setBack(message ?? '(back)');
  }, []);
  const ws = useOrderWorkspace({ orderId, menu, refreshKey, onBack });
  const { can } = useSession();

  const scan = (item: MenuItem) => {
    if (!item.isAvailable) ws.setError(`${item.name} is sold out.`);
    else ws.tap(item);
  };

  return (
    <div className="order-harness">
      <div className="order-harness__menu">
        <MenuBrowser
          ws={ws}
          menu={menu}
          channel={ws.order?.priceChannel ?? null}
          rate={ws.order?.priceTypeId ?? null}
          rateTypes={ws.rateTypes}
          onRate={(id) => {
            if (!ws.busy) ws.pickRate(id);
          }}
          rateLocked={ws.locked || !can('orders.price_type')}
          canAdd={ws.order ? ws.canStage : true}
          browsing={false}
          lines={ws.order?.items ?? []}
          onTap={ws.tap}
          onScan={scan}
        />
      </div>
      <div className="order-harness__panel">
        <OrderPanel
          ws={ws}
          navigation={{ type: ws.order?.orderType ?? 'dine_in', draft, setDraft }}
          canCreate={can('orders.create')}
          look={look}
          showTypes={look === 'modern'}
        />
      </div>
      {back !== null && (
        <p className="order-harness__back" data-testid="back">
          Back: {back}
        </p>
      )}
      <OrderActions ws={ws} menu={menu} />
    </div>
  );
}
