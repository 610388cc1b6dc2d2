import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { errorText } from '../../api/client';
import type { Order, OrderType } from '../../api/contract/orders';
import type { Table, TableReservation } from '../../api/contract/tables';
import { newRequestId } from '../../api/requestId';
import { useSession } from '../../api/session';
import { createOrderOnce, dialogOrderBody, freeTableBody, useOrderCreation } from '../../orders/createOrder';
import { CREATION_CHECKING } from '../../orders/pendingCreation';
import { BillRequestsAlert } from '../../billRequests/BillRequestsAlert';
import { AppOrdersAlert } from '../../online/AppOrdersAlert';
import { NewOnlineOrderAlert } from '../../online/NewOnlineOrderAlert';
import { AppOrderOutcomes } from '../../shop/laterOutcomes';
import { QrOrdersAlert } from '../../online/QrOrdersAlert';
import { useQrWaiting } from '../../online/useQrOrders';
import { useShopOrders } from '../../online/useShopOrders';
import { NewOrderDialog } from '../../orders/NewOrderDialog';
import { ReservedTableDialog } from '../../reservations/ReservedTableDialog';
import { sectionOf } from '../../shop/shopText';
import type { NewOrderResult } from '../../orders/newOrderForm';
import { useCashierStore, writeClassicState, type ClassicTab } from '../CashierStore';
import { addTapped, leftTapped, releaseTapped } from '../emptyOrders';
import { useCashierData, type CashierData } from '../useCashierData';
import { BoxesTab, type BoxChoice } from './BoxesTab';
import { ClassicOrderScreen } from './ClassicOrderScreen';
import { DineInTab } from './DineInTab';
import { classicTabs, shownTab } from './rules';
import { EarlierCreation, SeatFailure, useSeating } from './SeatFailure';
import { useToast } from '../modern/useToast';
import { TabRow } from './TabRow';
import './classic.css';

const BillsPanel = lazy(() => import('../../bills/BillsPanel'));
const QrOrdersPanel = lazy(() => import('../../qr/QrOrdersPanel').then((m) => ({ default: m.QrOrdersPanel })));
const Reservations = lazy(() => import('../../reservations/Reservations').then((m) => ({ default: m.Reservations })));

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
  const [boxChoice, setBoxChoice] = useState<Record<'takeaway' | 'delivery', BoxChoice>>({
    takeaway: { section: '', running: false },
    delivery: { section: '', running: false },
  });
  const [note, showNote] = useToast();
  // What became of an earlier creation whose answer was lost: said over the tabs and the order it opened, until dismissed.
  const [earlier, setEarlier] = useState<string | null>(null);
  const creation = useOrderCreation(setEarlier);
  const tapping = useRef(false);
  const canCreate = can('orders.create');
  const { reload } = data;
  const { seatProblem, setSeatProblem, seat } = useSeating(reload);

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

  const back = useCallback((message?: string) => {
    if (message) showNote(message);
    const left = openOrderRef.current;
    openOrderRef.current = null;
    setOpenOrderId(null);
    setAutoCheckout(false);
    release(left);
    reload();
  }, [release, reload, showNote]);

  const tapFree = useCallback(
    async (tableId: string) => {
      if (tapping.current) return;
      tapping.current = true;
      setError(null);
      setEarlier(null);
      try {
        const order = await createOrderOnce(freeTableBody(newRequestId(), tableId), { checking: () => setError(CREATION_CHECKING), note: setEarlier });
        addTapped(store, order.id);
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
    setEarlier(null);
    creation.begin();
    setRequest(next);
  };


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

  const seatNote = (
    <>
      {seatProblem && <SeatFailure problem={seatProblem} onRetry={() => void seat(seatProblem.reservationId, seatProblem.orderId)} onDismiss={() => setSeatProblem(null)} />}
      {earlier && <EarlierCreation text={earlier} onDismiss={() => setEarlier(null)} />}
    </>
  );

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
    <Tabs
      data={data}
      tab={tab}
      setTab={setTab}
      floorId={floorId}
      setFloorId={setFloorId}
      canCreate={canCreate}
      error={error}
      note={note?.text ?? null}
      seatNote={seatNote}
      onOpen={open}
      onBillRequest={(orderId) => {
        setAutoCheckout(true);
        open(orderId);
      }}
      onPickTable={pickTable}
      onNew={(type, box) => ask({ type, table: box, reservationId: null })}
      boxChoice={boxChoice}
      onBoxChoice={(type, choice) => setBoxChoice((all) => ({ ...all, [type]: choice }))}
    >
      {reserved && reserved.reservation && (
        <ReservedTableDialog
          table={reserved as Table & { reservation: TableReservation }}
          onClose={() => setReserved(null)}
          onSeat={(booking) => {
            setReserved(null);
            ask({ type: 'dine_in', table: reserved, reservationId: booking.id, guests: booking.guests });
          }}
          onOrderAnyway={() => {
            setReserved(null);
            ask({ type: 'dine_in', table: reserved, reservationId: null });
          }}
          onChanged={() => {
            setReserved(null);
            reload();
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
    </Tabs>
  );
}

/**
 * The tab row with its alerts and the chosen tab. Not mounted while an order
 * is open, so the alerts neither poll nor chime then.
 */
function Tabs({
  data,
  tab,
  setTab,
  floorId,
  setFloorId,
  canCreate,
  error,
  note,
  seatNote,
  onOpen,
  onBillRequest,
  onPickTable,
  onNew,
  boxChoice,
  onBoxChoice,
  children,
}: {
  data: CashierData;
  tab: ClassicTab;
  setTab: (tab: ClassicTab) => void;
  floorId: string | null;
  setFloorId: (id: string | null) => void;
  canCreate: boolean;
  error: string | null;
  /** What the last order screen said on its way back. */
  note: string | null;
  seatNote: ReactNode;
  onOpen: (orderId: string) => void;
  onBillRequest: (orderId: string) => void;
  onPickTable: (table: Table) => void;
  onNew: (type: 'takeaway' | 'delivery', box: Table | null) => void;
  boxChoice: Record<'takeaway' | 'delivery', BoxChoice>;
  onBoxChoice: (type: 'takeaway' | 'delivery', choice: BoxChoice) => void;
  children: ReactNode;
}) {
  const { can } = useSession();
  const shop = useShopOrders();
  const qrWaiting = useQrWaiting();
  const waiting = {
    takeaway: shop.orders.filter((o) => sectionOf(o) === 'takeaway').length,
    delivery: shop.orders.filter((o) => sectionOf(o) === 'delivery').length,
  };
  const tabs = classicTabs(data.orders, can, qrWaiting, waiting);
  const current = shownTab(tab, tabs);
  const refreshKey = data.counters.tables;
  const message = error ?? data.error;

  return (
    <div className="classic">
      <div className="classic__top">
        <TabRow tabs={tabs} current={current} onPick={setTab} />
        <div className="classic__alerts">
          <BillRequestsAlert refreshKey={data.counters.billRequests} onOpen={onBillRequest} look="classic" />
          <NewOnlineOrderAlert onOpen={() => setTab('delivery')} />
          <AppOrderOutcomes />
          <AppOrdersAlert onOpen={(section) => setTab(section)} />
          <QrOrdersAlert onOpen={() => setTab('qr')} />
        </div>
      </div>
      {seatNote}
      {note && (
        <p className="classic__done" role="status">
          {note}
        </p>
      )}
      {message && (
        <p className="error classic__error" role="alert">
          {message}
        </p>
      )}
      {!canCreate && <p className="classic__notice">You can view orders but not create them.</p>}
      <div className="classic__content">
        {current === 'dine_in' && <DineInTab floors={data.floors} orders={data.orders} floorId={floorId} onFloor={setFloorId} canCreate={canCreate} onPick={onPickTable} />}
        {(current === 'takeaway' || current === 'delivery') && (
          <BoxesTab
            key={current}
            type={current}
            floors={data.floors}
            orders={data.orders}
            shop={shop}
            waiting={waiting[current]}
            refreshKey={refreshKey}
            canCreate={canCreate}
            onOpen={(order) => onOpen(order.id)}
            onOpenOrder={onOpen}
            onNew={(box) => onNew(current, box)}
            choice={boxChoice[current]}
            onChoice={(choice) => onBoxChoice(current, choice)}
          />
        )}
        <Suspense fallback={<p className="muted">Loading…</p>}>
          {current === 'bills' && <BillsPanel refreshKey={refreshKey} />}
          {current === 'reservations' && <Reservations refreshKey={refreshKey} />}
          {current === 'qr' && <QrOrdersPanel onOpenOrder={onOpen} />}
        </Suspense>
      </div>
      {children}
    </div>
  );
}
