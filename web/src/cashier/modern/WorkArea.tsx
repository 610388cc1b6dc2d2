import { CalendarCheck, CircleAlert, CircleCheck, QrCode } from 'lucide-react';
import { lazy, Suspense, useCallback, useImperativeHandle, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';
import { errorText } from '../../api/client';
import type { Customer } from '../../api/contract/customers';
import type { LineRequest, Menu, MenuItem } from '../../api/contract/index';
import type { Order, OrderType } from '../../api/contract/orders';
import type { Floor, FloorKind, Table } from '../../api/contract/tables';
import { newRequestId } from '../../api/requestId';
import { useSession } from '../../api/session';
import { setOrderCustomer } from '../../customers/api';
import { showsCustomer } from '../../orders/lostWrites';
import { ChooseCustomerDialog } from '../../customers/ChooseCustomerDialog';
import { OrderPeopleRow } from '../../customers/OrderPeopleRow';
import { DeliveryBar } from '../../delivery/DeliveryBar';
import { RiderCashPanel } from '../../delivery/RiderCashPanel';
import type { ShopOrders } from '../../online/useShopOrders';
import { MenuBrowser } from '../../menu/MenuBrowser';
import { needsChooser, priceChannelFor } from '../../menu/prices';
import { ChangeTableDialog } from '../../orders/ChangeTableDialog';
import { createOrderOnce, dialogOrderBody, firstItemBody, useOrderCreation } from '../../orders/createOrder';
import { CREATION_CHECKING, madeOnRepeatText } from '../../orders/pendingCreation';
import { newOrderDraft } from '../../orders/draft';
import { ItemOptionsDialog } from '../../orders/ItemOptionsDialog';
import { NewOrderDialog } from '../../orders/NewOrderDialog';
import type { NewOrderResult } from '../../orders/newOrderForm';
import { OrderActions } from '../../orders/OrderActions';
import { OrderPanel } from '../../orders/OrderPanel';
import { OrdersPage } from '../../orders/OrdersPage';
import { useOrderWorkspace } from '../../orders/useOrderWorkspace';
import { OnlineOrdersPanel } from '../../platforms/OnlineOrdersPanel';
import { QrOrdersPanel } from '../../qr/QrOrdersPanel';
import { Reservations } from '../../reservations/Reservations';
import { ReservedTableDialog } from '../../reservations/ReservedTableDialog';
import { AppOrdersSection } from '../../shop/AppOrdersSection';
import { TableActionBar } from '../../tables/TableActionBar';
import { TablesGrid } from '../../tables/TablesGrid';
import { activeCustomizations, floorKind } from '../../ui/lists';
import type { ModernState } from '../CashierStore';
import { SeatFailure, useSeating } from '../classic/SeatFailure';
import { CashierPage } from './CashierPage';
import { LeftOpenList } from './LeftOpenList';
import { toHome, toOrder, toOrderId, toOrderType, toPage, toTable } from './navigation';
import { reprintBill } from './reprint';
import { ReportsPage } from './ReportsPage';
import type { CashierData } from '../useCashierData';
import type { CategoryView } from './useCategoryView';
import type { QuickBills } from './useQuickBills';
import type { Toast } from './useToast';

export interface WorkAreaProps {
  nav: ModernState;
  setNav: Dispatch<SetStateAction<ModernState>>;
  data: CashierData;
  menu: Menu;
  picked: { table: Table; floor: Floor } | null;
  activeOrderId: string | null;
  quick: QuickBills;
  toast: Toast | null;
  showToast: (text: string, kind?: Toast['kind']) => void;
  categoryView: CategoryView;
  billRequestsRef: RefObject<HTMLButtonElement | null>;
  canOpenReports: boolean;
  /** Food Delivery App orders waiting and refunds owed. */
  shop: ShopOrders;
  openCheckoutRef: RefObject<((orderId: string) => void) | null>;
}

const BillsPage = lazy(() => import('../../bills/BillsPage'));

interface NewOrderRequest {
  type: OrderType;
  /** The table or box it is for. */
  table: Table | null;
  booking?: { id: string; guests: number };
}

/** The middle and right columns once the menu is in: the pages, the order panel and the order flows. */
export function WorkArea({ nav, setNav, data, menu, picked, activeOrderId, quick, toast, showToast, categoryView, billRequestsRef, canOpenReports, shop, openCheckoutRef }: WorkAreaProps) {
  const { can } = useSession();
  const canCreate = can('orders.create');
  const { reload } = data;
  // The order made here last: the workspace's first copy until its own load comes.
  const [created, setCreated] = useState<Order | null>(null);
  const [rate, setRate] = useState<string | null>(null);
  const [freeOptions, setFreeOptions] = useState<MenuItem | null>(null);
  const [firstBusy, setFirstBusy] = useState(false);
  const firstRunning = useRef(false);
  const quickRunning = useRef(false);
  const [newOrder, setNewOrder] = useState<NewOrderRequest | null>(null);
  const [reserved, setReserved] = useState<Table | null>(null);
  const [changingTable, setChangingTable] = useState(false);
  const [choosingCustomer, setChoosingCustomer] = useState(false);
  const creation = useOrderCreation(showToast);
  const gridSearch = useRef<HTMLInputElement>(null);
  const menuSearch = useRef<HTMLInputElement>(null);

  const onBack = useCallback(
    (message?: string) => {
      if (message) showToast(message);
      setNav(toHome);
      reload();
    },
    [setNav, reload, showToast],
  );
  const initialOrder = created?.id === activeOrderId ? created : (data.orders.find((o) => o.id === activeOrderId) ?? null);
  const ws = useOrderWorkspace({ orderId: activeOrderId, menu, refreshKey: data.refreshKeyFor(activeOrderId), onBack, initialOrder });
  const order = ws.order;
  useImperativeHandle(openCheckoutRef, () => ws.openCheckoutFor, [ws.openCheckoutFor]);
  const [reservationsHead, setReservationsHead] = useState<HTMLElement | null>(null);

  // Flow 1: a table on Home.
  const pickTable = useCallback(
    (table: Table) => {
      if (!table.openOrder && table.reservation) setReserved(table);
      else setNav((n) => toTable(n, table));
    },
    [setNav],
  );
  const pickOrder = (o: Pick<Order, 'id' | 'orderType' | 'tableId'>) => setNav((n) => toOrder(n, o));
  const openById = (orderId: string) => setNav((n) => toOrderId(n, orderId, data.orders));
  const pickBox = (box: Table, kind: FloorKind) => {
    if (!box.openOrder) {
      openNewOrder({ type: kind as OrderType, table: box });
      return;
    }
    const listed = data.orders.find((o) => o.id === box.openOrder!.id);
    if (listed) pickOrder(listed);
    else setNav((n) => ({ ...toOrder(n, { id: box.openOrder!.id, orderType: kind as OrderType, tableId: null }) }));
  };
  const openNewOrder = (request: NewOrderRequest) => {
    creation.begin();
    setNewOrder(request);
  };

  // A creation whose answer was lost is being checked, or an earlier one is said, on the toast;
  // once the check shows the order, the toast says so in place of the check.
  const checking = useRef(false);
  const creationHooks = {
    checking: () => {
      checking.current = true;
      // A check under way is no failure: it is said as news, and what it finds follows.
      showToast(CREATION_CHECKING);
    },
    note: (text: string) => {
      // The check was of an earlier press, and this says what it found: this press's order is no repeat.
      checking.current = false;
      showToast(text);
    },
  };
  const madeAfterCheck = (made: Order) => {
    if (checking.current) showToast(madeOnRepeatText(made));
    checking.current = false;
  };

  // Flows 4 to 6: the first item on a free table opens its order.
  const createFirst = async (line: LineRequest) => {
    if (!picked || firstRunning.current) return;
    firstRunning.current = true;
    setFirstBusy(true);
    try {
      checking.current = false;
      const made = await createOrderOnce(firstItemBody(newRequestId(), picked.table.id, nav.draft, line, { id: rate, allowed: can('orders.price_type') }), creationHooks);
      madeAfterCheck(made);
      setFreeOptions(null);
      setCreated(made);
      setRate(null);
      setNav((n) => ({ ...n, orderId: made.id, draft: { ...newOrderDraft(), guests: n.draft.guests } }));
      reload();
    } catch (failure) {
      showToast(errorText(failure), 'error');
    } finally {
      firstRunning.current = false;
      setFirstBusy(false);
    }
  };

  const tap = (item: MenuItem) => {
    if (order) {
      ws.tap(item);
      return;
    }
    if (activeOrderId !== null) return;
    if (!picked) {
      showToast(nav.orderType === 'dine_in' ? 'Pick a table on Home to add items to it.' : 'Press New Order on the right to start one first.', 'error');
      return;
    }
    if (!canCreate) {
      showToast('You can view orders but not create them.', 'error');
      return;
    }
    if (!item.isAvailable) return;
    if (needsChooser(item, priceChannelFor(picked.floor), rate, menu.hideUnpriced ?? false)) setFreeOptions(item);
    else void createFirst({ menuItemId: item.id, quantity: 1 });
  };
  const scan = (item: MenuItem) => {
    if (item.isAvailable) tap(item);
    else if (ws.orderId !== null) ws.setError(`${item.name} is sold out.`);
    else showToast(`${item.name} is sold out.`, 'error');
  };

  const { seatProblem, setSeatProblem, seat } = useSeating(reload);

  // Flow 7: the new-order dialog.
  const create = async (result: NewOrderResult) => {
    const request = newOrder;
    if (!request) return;
    const made = await creation.create((id) => dialogOrderBody(id, request.type, request.table?.id, result));
    if (!made) return;
    if (request.booking) void seat(request.booking.id, made.id);
    setNewOrder(null);
    setCreated(made);
    reload();
    pickOrder(made);
  };

  // Flows 8 and 9: the panel's order-type tabs, Quick Bill among them.
  const quickBill = async () => {
    if (quickRunning.current) return;
    quickRunning.current = true;
    try {
      checking.current = false;
      const made = await quick.create(creationHooks);
      madeAfterCheck(made);
      setCreated(made);
      reload();
      setNav((n) => ({ ...n, view: 'menu', browse: false, tableId: null, orderId: made.id, orderType: 'takeaway' }));
    } catch (failure) {
      showToast(errorText(failure), 'error');
    } finally {
      quickRunning.current = false;
    }
  };
  const onType = (type: string) => {
    if (type === 'quick') {
      void quickBill();
      return;
    }
    const boxes = data.floors.some((f) => floorKind(f) === type && f.tables.some((t) => t.isActive));
    setNav((n) => toOrderType(n, type as OrderType, boxes));
  };

  // Flow 11: the table action bar.
  const allowed = {
    changeTable: Boolean(order && (order.orderType === 'dine_in' || order.tableId) && !ws.locked && can('orders.modify')),
    addCustomer: order ? !ws.locked && (can('orders.modify') || can('bills.settle')) : activeOrderId === null && picked !== null && canCreate,
    print: Boolean(order?.bill),
  };
  const pickCustomer = (customer: Customer) => {
    setChoosingCustomer(false);
    if (order) {
      void ws.act((o) => setOrderCustomer(o, customer.id), showsCustomer(customer.id));
      return;
    }
    setNav((n) => ({
      ...n,
      draft: { ...n.draft, name: customer.name, phone: customer.phone ?? '', address: customer.address || n.draft.address, customerId: customer.id },
    }));
  };
  const print = async () => {
    if (!order?.bill) return;
    const outcome = await reprintBill(order.bill);
    if (outcome) showToast(outcome.text, outcome.kind);
  };

  const home = nav.view === 'tables';
  const withPanel = home || nav.view === 'menu';
  const freeTable = picked && !picked.table.openOrder ? picked : null;
  const withoutOrder = order === null && activeOrderId === null;

  let content;
  switch (nav.view) {
    case 'tables':
      content = (
        <TablesGrid
          floors={data.floors}
          orders={data.orders}
          nav={nav}
          onNav={(patch) => setNav((n) => ({ ...n, ...patch }))}
          canCreate={canCreate}
          onPickTable={pickTable}
          onPickBox={pickBox}
          onPickOrder={pickOrder}
          searchRef={gridSearch}
          app={shop}
          renderAppSection={(section, orders, refunds, onChanged) => (
            <AppOrdersSection section={section} orders={orders} refunds={refunds} refundsStale={shop.refundsStale} onChanged={onChanged} />
          )}
        />
      );
      break;
    case 'menu':
      content = (
        <MenuBrowser
          ws={ws}
          menu={menu}
          channel={order ? (order.priceChannel ?? null) : priceChannelFor(picked?.floor)}
          rate={order ? (order.priceTypeId ?? null) : rate}
          rateTypes={order ? ws.rateTypes : can('orders.price_type') ? (menu.priceTypes ?? []).filter((t) => t.isActive) : []}
          onRate={(id) => {
            if (!order) setRate(id);
            else if (!ws.busy) ws.pickRate(id);
          }}
          rateLocked={order ? ws.locked || !can('orders.price_type') : false}
          canAdd={order ? ws.canStage : activeOrderId !== null || (freeTable !== null && canCreate)}
          browsing={withoutOrder && picked === null}
          lines={order?.items ?? []}
          onTap={tap}
          onScan={scan}
          searchRef={menuSearch}
          categoryView={categoryView}
        />
      );
      break;
    case 'orders':
      content = (
        <OrdersPage
          orders={data.orders}
          floors={data.floors}
          canCreate={canCreate}
          onOpenOrder={pickOrder}
          onOpenBox={pickBox}
          onNewOrder={(type) => openNewOrder({ type, table: null })}
          app={shop}
          renderAppSection={(section, orders, refunds, onChanged) => (
            <AppOrdersSection section={section} orders={orders} refunds={refunds} refundsStale={shop.refundsStale} onChanged={onChanged} />
          )}
          cashPanel={<RiderCashPanel refreshKey={data.counters.tables} />}
          platformPanel={<OnlineOrdersPanel quiet onOpenOrder={openById} />}
        />
      );
      break;
    case 'bills':
      content = (
        <Suspense fallback={<p className="modern__loading">Loading…</p>}>
          <BillsPage refreshKey={data.counters.tables} onReports={canOpenReports ? () => setNav((n) => toPage(n, 'reports')) : undefined} />
        </Suspense>
      );
      break;
    case 'reservations':
      content = (
        <CashierPage icon={CalendarCheck} title="Reservations" hint="Tables booked for later." actions={<div className="page2__slot" ref={setReservationsHead} />}>
          <Reservations refreshKey={data.counters.tables} headerSlot={reservationsHead} />
        </CashierPage>
      );
      break;
    case 'qr':
      content = (
        <CashierPage icon={QrCode} title="QR Orders" hint="Orders guests placed from the QR on their table. Accept an order and it goes to the kitchen.">
          <QrOrdersPanel head={false} onOpenOrder={openById} />
        </CashierPage>
      );
      break;
    case 'reports':
      content = <ReportsPage />;
      break;
  }

  return (
    <>
      <main className={`modern__middle${withPanel ? ' modern__middle--panel' : ''}`}>
        {data.error && (
          <p className="modern__error" role="alert">
            {data.error}
          </p>
        )}
        {toast && (
          <p key={toast.at} className={`modern__toast modern__toast--${toast.kind}`} role={toast.kind === 'error' ? 'alert' : 'status'}>
            {toast.kind === 'error' ? <CircleAlert size={18} aria-hidden="true" /> : <CircleCheck size={18} aria-hidden="true" />}
            {toast.text}
          </p>
        )}
        {seatProblem && (
          <SeatFailure
            className="modern__seat"
            problem={seatProblem}
            onRetry={() => void seat(seatProblem.reservationId, seatProblem.orderId)}
            onDismiss={() => setSeatProblem(null)}
          />
        )}
        <LeftOpenList
          entries={quick.leftOpen}
          error={quick.leftOpenError}
          onClose={quick.close}
          onOpen={(entry) => pickOrder({ id: entry.id, orderType: 'takeaway', tableId: null })}
        />
        {withPanel && !canCreate && <p className="modern__note">You can view orders but not create them.</p>}
        <div className="modern__page">
          {content}
        </div>
        {withPanel && (
          <TableActionBar
            floors={data.floors}
            nav={nav}
            onNav={(patch) => setNav((n) => ({ ...n, ...patch }))}
            allowed={allowed}
            onTablesPage={() => setNav((n) => toPage(n, 'tables'))}
            onSearch={() => (home ? gridSearch : menuSearch).current?.focus()}
            onChangeTable={() => setChangingTable(true)}
            onAddCustomer={() => setChoosingCustomer(true)}
            onPrint={() => void print()}
            onBell={() => billRequestsRef.current?.click()}
          />
        )}
      </main>
      {withPanel && (
        <aside className="modern__panel">
          <OrderPanel
            ws={ws}
            navigation={{ type: nav.orderType, draft: nav.draft, setDraft: (draft) => setNav((n) => ({ ...n, draft })) }}
            table={picked ? { id: picked.table.id, name: picked.table.name } : null}
            canCreate={canCreate}
            onType={onType}
            onNewOrder={() => {
              const type = order?.orderType ?? nav.orderType;
              openNewOrder({ type: type === 'dine_in' ? 'takeaway' : type, table: null });
            }}
            onChangeTable={() => setChangingTable(true)}
            onShareTable={(tableId) => {
              // Its running order (if any) follows from the reloaded floors.
              reload();
              setNav((n) => toTable(n, { id: tableId, openOrder: null }));
            }}
            onPickCustomer={() => setChoosingCustomer(true)}
            delivery={
              order && (
                <OrderPeopleRow
                  order={order}
                  onChange={ws.setOrder}
                  onError={ws.setError}
                  onReload={ws.refresh}
                  compact
                  deliveryBar={<DeliveryBar order={order} onChange={ws.setOrder} onError={ws.setError} />}
                />
              )
            }
          />
        </aside>
      )}
      <OrderActions ws={ws} menu={menu} />
      {freeOptions && freeTable && (
        <ItemOptionsDialog
          item={freeOptions}
          menu={menu}
          busy={firstBusy}
          channel={priceChannelFor(freeTable.floor)}
          priceTypeId={rate}
          customizations={activeCustomizations(menu, freeOptions.id)}
          onClose={() => setFreeOptions(null)}
          onAdd={(line) => void createFirst(line)}
        />
      )}
      {newOrder && (
        <NewOrderDialog
          orderType={newOrder.type}
          place={newOrder.table?.name}
          guests={newOrder.booking?.guests}
          busy={creation.busy}
          error={creation.error}
          onClose={() => setNewOrder(null)}
          onCreate={(result) => void create(result)}
        />
      )}
      {reserved?.reservation && (
        <ReservedTableDialog
          table={{ ...reserved, reservation: reserved.reservation }}
          onSeat={(booking) => {
            setReserved(null);
            openNewOrder({ type: 'dine_in', table: reserved, booking: { id: booking.id, guests: booking.guests } });
          }}
          onOrderAnyway={() => {
            setReserved(null);
            openNewOrder({ type: 'dine_in', table: reserved });
          }}
          onChanged={() => {
            setReserved(null);
            reload();
          }}
          onClose={() => setReserved(null)}
        />
      )}
      {changingTable && order && (
        <ChangeTableDialog
          order={order}
          floors={data.floors}
          onClose={() => setChangingTable(false)}
          onMoved={(moved) => {
            setChangingTable(false);
            ws.setOrder(moved);
            setNav((n) => ({ ...n, tableId: moved.tableId ?? null }));
            reload();
          }}
        />
      )}
      {choosingCustomer && <ChooseCustomerDialog onClose={() => setChoosingCustomer(false)} onPick={pickCustomer} />}
    </>
  );
}
