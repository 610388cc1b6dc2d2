import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Menu, MenuItem } from '../../api/contract/menu';
import type { Order } from '../../api/contract/orders';
import type { Floor } from '../../api/contract/tables';
import { useSession } from '../../api/session';
import { ChooseCustomerDialog } from '../../customers/ChooseCustomerDialog';
import { OrderPeopleRow } from '../../customers/OrderPeopleRow';
import { DeliveryBar } from '../../delivery/DeliveryBar';
import { setOrderCustomer } from '../../customers/api';
import { showsCustomer } from '../../orders/lostWrites';
import { ItemTile } from '../../menu/ItemTile';
import { strictPrices, tilePriceText } from '../../menu/prices';
import { useIncremental } from '../../menu/useIncremental';
import { ChangeTableDialog } from '../../orders/ChangeTableDialog';
import { newOrderDraft } from '../../orders/draft';
import { OrderActions } from '../../orders/OrderActions';
import { OrderPanel } from '../../orders/OrderPanel';
import { useOrderWorkspace } from '../../orders/useOrderWorkspace';
import { MenuBar } from './MenuBar';
import '../../menu/menu.css';

export interface ClassicOrderScreenProps {
  orderId: string;
  menu: Menu;
  refreshKey: number;
  initialOrder: Order | null;
  autoCheckout: boolean;
  floors: Floor[];
  /** Back to the tabs, with a message to show there (the picked-up note). */
  onBack: (message?: string) => void;
  onMoved: () => void;
  onShareTable: (tableId: string) => void;
}

/** One open order in the Classic layout: the menu with its bar on the left, the order panel on the right. */
export function ClassicOrderScreen({ orderId, menu, refreshKey, initialOrder, autoCheckout, floors, onBack, onMoved, onShareTable }: ClassicOrderScreenProps) {
  const ws = useOrderWorkspace({ orderId, menu, refreshKey, onBack, autoCheckout, initialOrder });
  const { can } = useSession();
  const [dialog, setDialog] = useState<'table' | 'customer' | null>(null);
  const [draft, setDraft] = useState(newOrderDraft);
  const order = ws.order;

  // The tiles get one tap handler for the screen's life; it reads the newest workspace.
  const latest = useRef(ws);
  useLayoutEffect(() => {
    latest.current = ws;
  });
  const tap = useCallback((item: MenuItem) => {
    const w = latest.current;
    if (w.busy) return;
    w.tap(item);
    if (w.query !== '') w.setQuery('');
  }, []);
  const { shown, sentinel } = useIncremental(ws.items);
  const strict = useMemo(() => strictPrices(menu), [menu]);

  if (!order) return <p className="classic-order__loading">{ws.error ?? 'Loading order…'}</p>;

  return (
    <div className="classic-order">
      <section className="classic-order__menu" aria-label="Menu">
        <MenuBar ws={ws} onBack={onBack} />
        <div className="menu-grid classic-order__grid" data-vkb-clear="">
          {shown.length === 0 && <p className="muted menu-grid__empty">No items here.</p>}
          {shown.map((item) => (
            <ItemTile
              key={item.id}
              item={item}
              price={tilePriceText(item, order.priceChannel ?? null, order.priceTypeId ?? null, strict)}
              color={ws.colors[item.categoryId] ?? null}
              disabled={!item.isAvailable || ws.locked}
              count={0}
              onTap={tap}
            />
          ))}
          {sentinel && <div ref={sentinel} className="menu-grid__sentinel" aria-hidden="true" />}
        </div>
      </section>
      {/* The on-screen keyboard keeps clear of the order's fields and actions. */}
      <aside className="classic-order__panel" data-vkb-keep="">
        <OrderPanel
          ws={ws}
          navigation={{ type: order.orderType, draft, setDraft }}
          canCreate={can('orders.create')}
          look="classic"
          showTypes={false}
          onChangeTable={() => setDialog('table')}
          onPickCustomer={() => setDialog('customer')}
          onShareTable={onShareTable}
          delivery={
            <OrderPeopleRow
              order={order}
              onChange={ws.setOrder}
              onError={ws.setError}
              onReload={ws.refresh}
              compact
              deliveryBar={<DeliveryBar order={order} onChange={ws.setOrder} onError={ws.setError} />}
            />
          }
        />
      </aside>
      <OrderActions ws={ws} menu={menu} />
      {dialog === 'table' && (
        <ChangeTableDialog
          order={order}
          floors={floors}
          onClose={() => setDialog(null)}
          onMoved={(moved) => {
            ws.setOrder(moved);
            setDialog(null);
            onMoved();
          }}
        />
      )}
      {dialog === 'customer' && (
        <ChooseCustomerDialog
          onClose={() => setDialog(null)}
          onPick={(customer) => {
            setDialog(null);
            void ws.act((o) => setOrderCustomer(o, customer.id), showsCustomer(customer.id));
          }}
        />
      )}
    </div>
  );
}
