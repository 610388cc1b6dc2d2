import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../api/client';
import type { Order, OrderType } from '../../api/contract/orders';
import type { Table } from '../../api/contract/tables';
import { newRequestId } from '../../api/requestId';
import { useSession } from '../../api/session';
import { createOrder, dialogOrderBody, freeTableBody, useOrderCreation } from '../../orders/createOrder';
import { NewOrderDialog } from '../../orders/NewOrderDialog';
import type { NewOrderResult } from '../../orders/newOrderForm';
import { reportSeated } from '../api';
import { useCashierStore, writeClassicState, type ClassicTab } from '../CashierStore';
import { leftTapped, releaseTapped } from '../emptyOrders';
import { NotBuiltYet } from '../NotBuiltYet';
import { useCashierData } from '../useCashierData';
import { BoxesTab } from './BoxesTab';
import { ClassicOrderScreen } from './ClassicOrderScreen';
import { DineInTab } from './DineInTab';
import { ReservedTableChoice } from './ReservedTableChoice';
import { classicTabs, shownTab } from './rules';
import { SeatFailure, type SeatProblem } from './SeatFailure';
import { TabRow } from './TabRow';
import './classic.css';

interface NewOrderRequest {
  type: OrderType;
  table: Table | null;
  reservationId: string | null;
  guests?: number;
}

/** The Classic theme's body: tabs by way of ordering, and the open order's screen in their place. */
export function ClassicLayout() {
  const store = useCashierStore();
  const { can } = useSession();
  const data = useCashierData();
  const [tab, setTab] = useState<ClassicTab>(store.tab);
  const [floorId, setFloorId] = useState(store.floorId);
  const [openOrderId, setOpenOrderId] = useState(store.openOrderId);
  const [created, setCreated] = useState<Order | null>(null);
  const [autoCheckout, setAutoCheckout] = useState(false);
  const [request, setRequest] = useState<NewOrderRequest | null>(null);
  const [reserved, setReserved] = useState<Table | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [seatProblem, setSeatProblem] = useState<SeatProblem | null>(null);
  const creation = useOrderCreation();
  const tapping = useRef(false);
  const canCreate = can('orders.create');
  const { reload } = data;

  useEffect(() => writeClassicState(store, { tab, floorId, openOrderId }), [store, tab, floorId, openOrderId]);

  // Empty orders left by a release that failed, or by the other layout, are tried again.
  useEffect(() => {
    void releaseTapped(store, leftTapped(store)).then((released) => released && reload());
  }, [store, reload]);

  const open = useCallback((orderId: string) => {
    setError(null);
    setOpenOrderId(orderId);
  }, []);

  const release = useCallback(
    (orderId: string | null) => {
      // The order just left is tried first; earlier failures get another try with it.
      const ids = orderId ? [orderId, ...leftTapped(store)] : leftTapped(store);
      void releaseTapped(store, ids).then((released) => released && reload());
    },
    [store, reload],
  );

  const openOrderRef = useRef(openOrderId);
  useEffect(() => {
    openOrderRef.current = openOrderId;
  }, [openOrderId]);

  const back = useCallback(() => {
    const left = openOrderRef.current;
    openOrderRef.current = null;
    setOpenOrderId(null);
    setAutoCheckout(false);
    release(left);
    reload();
  }, [release, reload]);

  const tapFree = useCallback(
    async (tableId: string) => {
      if (tapping.current) return;
      tapping.current = true;
      setError(null);
      try {
        const order = await createOrder(freeTableBody(newRequestId(), tableId));
        store.tapped.add(order.id);
        setCreated(order);
        open(order.id);
        reload();
      } catch (failure) {
        setError(errorText(failure));
      } finally {
        tapping.current = false;
      }
    },
    [store, open, reload],
  );

  // The new shared table's party gets its order at once, as a tap on a free table.
  const shareTable = useCallback(
    (tableId: string) => {
      release(openOrderRef.current);
      void tapFree(tableId);
    },
    [release, tapFree],
  );

  const pickTable = (table: Table) => {
    if (table.openOrder) open(table.openOrder.id);
    else if (table.reservation) setReserved(table);
    else if (canCreate) void tapFree(table.id);
  };

  const ask = (next: NewOrderRequest) => {
    creation.begin();
    setRequest(next);
  };

  const seat = useCallback(
    async (reservationId: string, orderId: string) => {
      try {
        await reportSeated(reservationId, orderId);
        setSeatProblem(null);
        reload();
      } catch (failure) {
        setSeatProblem({ reservationId, orderId, message: errorText(failure) });
      }
    },
    [reload],
  );

  const createFromDialog = async (result: NewOrderResult) => {
    const asked = request;
    if (!asked) return;
    const order = await creation.create((requestId) => dialogOrderBody(requestId, asked.type, asked.table?.id, result));
    if (!order) return;
    setRequest(null);
    setCreated(order);
    open(order.id);
    reload();
    if (asked.reservationId) void seat(asked.reservationId, order.id);
  };

  const tabs = classicTabs(data.orders, can, null);
  const current = shownTab(tab, tabs);
  const seatNote = seatProblem && <SeatFailure problem={seatProblem} onRetry={() => void seat(seatProblem.reservationId, seatProblem.orderId)} onDismiss={() => setSeatProblem(null)} />;

  if (openOrderId) {
    if (!data.menu) return <p className="classic-order__loading">{data.error ?? 'Loading menu…'}</p>;
    const initial = created?.id === openOrderId ? created : (data.orders.find((o) => o.id === openOrderId) ?? null);
    return (
      <div className="classic classic--order">
        {seatNote}
        <ClassicOrderScreen
          key={openOrderId}
          orderId={openOrderId}
          menu={data.menu}
          refreshKey={data.refreshKeyFor(openOrderId)}
          initialOrder={initial}
          autoCheckout={autoCheckout}
          floors={data.floors}
          onBack={back}
          onMoved={reload}
          onShareTable={shareTable}
        />
      </div>
    );
  }

  return (
    <div className="classic">
      <TabRow tabs={tabs} current={current} onPick={setTab} />
      {seatNote}
      {(error ?? data.error) && (
        <p className="error classic__error" role="alert">
          {error ?? data.error}
        </p>
      )}
      {!canCreate && <p className="classic__notice">You can view orders but not create them.</p>}
      <div className="classic__content">
        {current === 'dine_in' && <DineInTab floors={data.floors} orders={data.orders} floorId={floorId} onFloor={setFloorId} canCreate={canCreate} onPick={pickTable} />}
        {(current === 'takeaway' || current === 'delivery') && (
          <BoxesTab
            key={current}
            type={current}
            floors={data.floors}
            orders={data.orders}
            canCreate={canCreate}
            onOpen={(order) => open(order.id)}
            onNew={(box) => ask({ type: current, table: box, reservationId: null })}
          />
        )}
        {current === 'bills' && <NotBuiltYet title="Bills" />}
        {current === 'reservations' && <NotBuiltYet title="Reservations" />}
        {current === 'qr' && <NotBuiltYet title="QR Orders" />}
      </div>
      {reserved && reserved.reservation && (
        <ReservedTableChoice
          table={reserved}
          onClose={() => setReserved(null)}
          onSeat={() => {
            const booking = reserved.reservation;
            setReserved(null);
            if (booking) ask({ type: 'dine_in', table: reserved, reservationId: booking.id, guests: booking.guests });
          }}
          onOrderAnyway={() => {
            setReserved(null);
            ask({ type: 'dine_in', table: reserved, reservationId: null });
          }}
        />
      )}
      {request && (
        <NewOrderDialog
          orderType={request.type}
          place={request.table?.name ?? null}
          guests={request.guests}
          busy={creation.busy}
          error={creation.error}
          onClose={() => setRequest(null)}
          onCreate={(result) => void createFromDialog(result)}
        />
      )}
    </div>
  );
}
