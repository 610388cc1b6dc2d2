/**
 * Outside orders as the browser tests drive them until the Classic layout
 * mounts them: a tab row with the order alerts and the bill-request chip,
 * the dine-in tables (reserved tables open their dialog), takeaway and
 * delivery with the app orders, riders' cash and the platforms panel, the
 * reservations and the QR orders; an opened order shows its delivery bar.
 * Query: tab=dine_in|takeaway|delivery|reservations|qr.
 */
import { useCallback, useEffect, useState } from 'react';
import { apiList, apiObject, errorText } from '../api/client';
import type { Order } from '../api/contract/orders';
import type { Floor, Table } from '../api/contract/tables';
import type { TableReservation } from '../api/contract/tables';
import { useEvents } from '../api/events';
import { newRequestId } from '../api/requestId';
import { makeSession, SessionContext, useSession, type StaffUser } from '../api/session';
import { BillRequestsAlert } from '../billRequests/BillRequestsAlert';
import { DeliveryBar } from '../delivery/DeliveryBar';
import { RiderCashPanel } from '../delivery/RiderCashPanel';
import { AppOrdersAlert } from '../online/AppOrdersAlert';
import { NewOnlineOrderAlert } from '../online/NewOnlineOrderAlert';
import { AppOrderOutcomes } from '../shop/laterOutcomes';
import { QrOrdersAlert } from '../online/QrOrdersAlert';
import { useShopOrders } from '../online/useShopOrders';
import { useQrWaiting } from '../online/useQrOrders';
import { createOrder, freeTableBody } from '../orders/createOrder';
import { OnlineOrdersPanel } from '../platforms/OnlineOrdersPanel';
import { QrOrdersPanel } from '../qr/QrOrdersPanel';
import { setReservationStatus } from '../reservations/api';
import { Reservations } from '../reservations/Reservations';
import { ReservedTableDialog } from '../reservations/ReservedTableDialog';
import { AppOrdersSection } from '../shop/AppOrdersSection';
import { OrderTile } from '../tables/OrderTile';
import { TableTile } from '../tables/TableTile';
import './tablesHarness.css';

type Tab = 'dine_in' | 'takeaway' | 'delivery' | 'reservations' | 'qr';

export default function OutsideHarness({ user }: { user: StaffUser }) {
  return (
    <SessionContext.Provider value={makeSession(user, () => undefined)}>
      <Screen />
    </SessionContext.Provider>
  );
}

function Screen() {
  const { can } = useSession();
  const [tab, setTab] = useState<Tab>(() => (new URLSearchParams(location.search).get('tab') as Tab | null) ?? 'dine_in');
  const [floors, setFloors] = useState<Floor[]>([]);
  const [orders, setOrders] = useState<Order[]>([]);
  const [counter, setCounter] = useState(0);
  const [openId, setOpenId] = useState<string | null>(null);
  const [reserved, setReserved] = useState<(Table & { reservation: TableReservation }) | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shop = useShopOrders();
  const qrWaiting = useQrWaiting();
  const reload = useCallback(() => setCounter((n) => n + 1), []);

  useEffect(() => {
    let live = true;
    Promise.all([apiList<Floor>('/api/v1/floors?kind=all'), apiList<Order>('/api/v1/orders')]).then(
      ([f, o]) => {
        if (!live) return;
        setFloors(f);
        setOrders(o);
      },
      (failure) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [counter]);
  useEvents((event) => {
    if (['resync', 'tables.changed', 'order.changed'].includes(event.kind)) reload();
  });

  const seat = async (table: Table, reservation: TableReservation) => {
    setReserved(null);
    try {
      const order = await createOrder(freeTableBody(newRequestId(), table.id));
      await setReservationStatus(reservation.id, { status: 'seated', orderId: order.id });
      setOpenId(order.id);
      reload();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const tabs: [Tab, string, number | null][] = [
    ['dine_in', 'Dine-in', orders.filter((o) => o.orderType === 'dine_in').length],
    ['takeaway', 'Takeaway', orders.filter((o) => o.orderType === 'takeaway').length + shop.orders.filter((o) => o.orderType !== 'delivery').length],
    ['delivery', 'Delivery', orders.filter((o) => o.orderType === 'delivery').length + shop.orders.filter((o) => o.orderType === 'delivery').length],
    ['reservations', 'Reservations', null],
    ...(qrWaiting !== null ? ([['qr', 'QR Orders', qrWaiting]] as [Tab, string, number][]) : []),
  ];
  const dineIn = floors.filter((f) => (f.kind ?? 'dine_in') === 'dine_in').flatMap((f) => f.tables.filter((t) => t.isActive));

  return (
    <div className="outside-harness">
      <div className="outside-harness__tabs" role="tablist" aria-label="Ways of ordering">
        {tabs.map(([id, label, count]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}>
            {label}
            {count !== null ? ` (${count})` : ''}
          </button>
        ))}
        <span className="outside-harness__alerts">
          <BillRequestsAlert look="classic" refreshKey={counter} onOpen={(id) => setOpenId(id)} />
        </span>
      </div>
      <NewOnlineOrderAlert onOpen={() => setTab('delivery')} />
      <AppOrderOutcomes />
      <AppOrdersAlert onOpen={(section) => setTab(section)} />
      <QrOrdersAlert onOpen={() => setTab('qr')} />
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="outside-harness__body">
        <main className="outside-harness__content">
          {tab === 'dine_in' && (
            <div className="box-grid" role="group" aria-label="Tables">
              {dineIn.map((t) => (
                <TableTile
                  key={t.id}
                  table={t}
                  orders={orders}
                  onClick={() => {
                    if (t.openOrder) setOpenId(t.openOrder.id);
                    else if (t.reservation) setReserved(t as Table & { reservation: TableReservation });
                  }}
                />
              ))}
            </div>
          )}
          {(tab === 'takeaway' || tab === 'delivery') && (
            <>
              {tab === 'delivery' && can('bills.settle') && <RiderCashPanel refreshKey={counter} />}
              {tab === 'delivery' && <OnlineOrdersPanel quiet onOpenOrder={setOpenId} />}
              <div className="box-grid" role="group" aria-label={tab === 'delivery' ? 'Delivery orders' : 'Takeaway orders'}>
                <AppOrdersSection section={tab} orders={shop.orders} refunds={shop.refunds} refundsStale={shop.refundsStale} onChanged={() => (shop.reload(), reload())} />
                {orders
                  .filter((o) => o.orderType === tab)
                  .map((o) => (
                    <OrderTile key={o.id} order={o} onOpen={(order) => setOpenId(order.id)} />
                  ))}
              </div>
            </>
          )}
          {tab === 'reservations' && <Reservations refreshKey={counter} />}
          {tab === 'qr' && <QrOrdersPanel onOpenOrder={setOpenId} />}
        </main>
        {openId && <OpenOrder key={`${openId}:${counter}`} id={openId} onClose={() => setOpenId(null)} />}
      </div>
      {reserved && (
        <ReservedTableDialog
          table={reserved}
          onSeat={(reservation) => void seat(reserved, reservation)}
          onOrderAnyway={() => setReserved(null)}
          onChanged={reload}
          onClose={() => setReserved(null)}
        />
      )}
    </div>
  );
}

/** The opened order: its number, where it is, and for a delivery its charge bar. */
function OpenOrder({ id, onClose }: { id: string; onClose: () => void }) {
  const [order, setOrder] = useState<Order | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    apiObject<Order>('GET', `/api/v1/orders/${encodeURIComponent(id)}`).then(setOrder, (failure) => setError(errorText(failure)));
  }, [id]);
  return (
    <aside className="outside-harness__order" aria-label="Open order">
      {order && (
        <>
          <h2>
            Order #{order.orderNumber} · {order.orderType}
            {order.tableName ? ` · ${order.tableName}` : ''}
          </h2>
          <p data-testid="open-order-status">
            {order.status}
            {order.deliveryPersonName ? ` · rider ${order.deliveryPersonName}` : ''}
          </p>
          <DeliveryBar order={order} onChange={setOrder} onError={setError} />
        </>
      )}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <button type="button" className="secondary" onClick={onClose}>
        Close order
      </button>
    </aside>
  );
}
