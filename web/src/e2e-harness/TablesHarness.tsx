/**
 * The tables grid, the Orders page and the new-order dialog as the browser
 * tests drive them until the cashier layouts exist: a small stand-in of the
 * Modern layout's Home and Orders pages with the order panel beside them.
 * Query: view=orders, type=takeaway|delivery. Each reload of the floors and
 * orders notes when its answer came and when the grid was drawn from it
 * (window.__gridDraws), for the render time of a full restaurant.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { apiList, errorText } from '../api/client';
import type { Menu } from '../api/contract/menu';
import type { Order, OrderType } from '../api/contract/orders';
import type { Floor, FloorKind, Table } from '../api/contract/tables';
import { useEvents } from '../api/events';
import { makeSession, SessionContext, useSession, type StaffUser } from '../api/session';
import { newCashierStore, type ModernState } from '../cashier/CashierStore';
import { ChooseCustomerDialog } from '../customers/ChooseCustomerDialog';
import { setOrderCustomer } from '../customers/api';
import { showsCustomer } from '../orders/lostWrites';
import { OrderPeopleRow } from '../customers/OrderPeopleRow';
import { useMenu } from '../menu/useMenu';
import { dialogOrderBody, useOrderCreation } from '../orders/createOrder';
import { NewOrderDialog } from '../orders/NewOrderDialog';
import { OrderPanel } from '../orders/OrderPanel';
import { OrdersPage } from '../orders/OrdersPage';
import { useOrderWorkspace } from '../orders/useOrderWorkspace';
import { TableActionBar } from '../tables/TableActionBar';
import { TablesGrid } from '../tables/TablesGrid';
import './tablesHarness.css';

interface Draw {
  answered: number;
  committed: number;
  painted: number;
  tables: number;
}

declare global {
  interface Window {
    __gridDraws: Draw[];
    __reloadTables: () => void;
  }
}
window.__gridDraws = [];

interface Data {
  floors: Floor[];
  orders: Order[];
  answeredAt: number;
}

function useTablesData() {
  const [data, setData] = useState<Data | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [counter, setCounter] = useState(0);
  const reload = useCallback(() => setCounter((n) => n + 1), []);
  useEffect(() => {
    let live = true;
    Promise.all([apiList<Floor>('/api/v1/floors?kind=all'), apiList<Order>('/api/v1/orders')]).then(
      ([floors, orders]) => {
        if (!live) return;
        setData({ floors, orders, answeredAt: performance.now() });
        setError(null);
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
  useEffect(() => {
    window.__reloadTables = reload;
  }, [reload]);
  return { data, error, reload };
}

export default function TablesHarness({ user }: { user: StaffUser }) {
  const session = makeSession(user, () => undefined);
  const { menu, error } = useMenu();
  if (!menu) return <p data-testid="menu-state">{error ?? 'Loading…'}</p>;
  return (
    <SessionContext.Provider value={session}>
      <Screen menu={menu} />
    </SessionContext.Provider>
  );
}

interface DialogRequest {
  type: OrderType;
  table: Table | null;
}

function Screen({ menu }: { menu: Menu }) {
  const { can } = useSession();
  const params = new URLSearchParams(location.search);
  const [view, setView] = useState<'tables' | 'orders'>(params.get('view') === 'orders' ? 'orders' : 'tables');
  const [nav, setNav] = useState<ModernState>(() => ({ ...newCashierStore().two, orderType: (params.get('type') as OrderType | null) ?? 'dine_in' }));
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  const [choosing, setChoosing] = useState(false);
  const { data, error, reload } = useTablesData();
  const creation = useOrderCreation();
  const searchRef = useRef<HTMLInputElement>(null);
  const canCreate = can('orders.create');
  const patch = (p: Partial<ModernState>) => setNav((n) => ({ ...n, ...p }));

  const ws = useOrderWorkspace({
    orderId: nav.orderId,
    menu,
    onBack: () => {
      patch({ orderId: null, tableId: null });
      reload();
    },
  });

  // The grid's render time: from the answer to the commit, and to the frame after it.
  useLayoutEffect(() => {
    if (!data) return;
    const committed = performance.now();
    const tables = data.floors.reduce((n, f) => n + f.tables.length, 0);
    requestAnimationFrame(() => setTimeout(() => window.__gridDraws.push({ answered: data.answeredAt, committed, painted: performance.now(), tables })));
  }, [data]);

  const openDialog = (type: OrderType, table: Table | null = null) => {
    creation.begin();
    setDialog({ type, table });
  };
  const pickOrder = (order: Order) => patch({ orderId: order.id, tableId: order.orderType === 'dine_in' ? order.tableId : null, orderType: order.orderType });
  const pickTable = (table: Table) => {
    if (table.openOrder) patch({ orderId: table.openOrder.id, tableId: table.id, orderType: 'dine_in' });
    else openDialog('dine_in', table);
  };
  const pickBox = (box: Table, kind: FloorKind) => {
    if (box.openOrder) patch({ orderId: box.openOrder.id, tableId: null, orderType: kind as OrderType });
    else openDialog(kind as OrderType, box);
  };
  const create = async (result: Parameters<Parameters<typeof NewOrderDialog>[0]['onCreate']>[0]) => {
    if (!dialog) return;
    const order = await creation.create((id) => dialogOrderBody(id, dialog.type, dialog.table?.id, result));
    if (!order) return;
    setDialog(null);
    patch({ orderId: order.id, tableId: order.orderType === 'dine_in' ? order.tableId : null, orderType: order.orderType });
    reload();
  };

  const order = ws.order;
  return (
    <div className="tables-harness">
      <nav className="tables-harness__nav" aria-label="Pages">
        <button type="button" aria-pressed={view === 'tables'} onClick={() => setView('tables')}>
          Home
        </button>
        <button type="button" aria-pressed={view === 'orders'} onClick={() => setView('orders')}>
          Orders
        </button>
      </nav>
      <main className="tables-harness__middle">
        {error && <p className="error-text">{error}</p>}
        {!data ? (
          <p>Loading…</p>
        ) : view === 'tables' ? (
          <>
            <div className="tables-harness__page">
              <TablesGrid
                floors={data.floors}
                orders={data.orders}
                nav={nav}
                onNav={patch}
                canCreate={canCreate}
                onPickTable={pickTable}
                onPickBox={pickBox}
                onPickOrder={pickOrder}
                searchRef={searchRef}
              />
            </div>
            <TableActionBar
              floors={data.floors}
              nav={nav}
              onNav={patch}
              allowed={{ changeTable: false, addCustomer: Boolean(order && !ws.locked && (can('orders.modify') || can('bills.settle'))), print: false }}
              onTablesPage={() => setView('tables')}
              onSearch={() => searchRef.current?.focus()}
              onChangeTable={() => undefined}
              onAddCustomer={() => setChoosing(true)}
              onPrint={() => undefined}
              onBell={() => undefined}
            />
          </>
        ) : (
          <div className="tables-harness__page">
            <OrdersPage orders={data.orders} floors={data.floors} canCreate={canCreate} onOpenOrder={pickOrder} onOpenBox={pickBox} onNewOrder={(type) => openDialog(type)} />
          </div>
        )}
      </main>
      <aside className="tables-harness__panel">
        <OrderPanel
          ws={ws}
          navigation={{ type: nav.orderType, draft: nav.draft, setDraft: (draft) => patch({ draft }) }}
          canCreate={canCreate}
          onType={(type) => patch({ orderType: type as OrderType, orderId: null, tableId: null, floor: '' })}
          onNewOrder={() => openDialog(nav.orderType === 'dine_in' ? 'takeaway' : nav.orderType)}
          delivery={order && <OrderPeopleRow order={order} onChange={ws.setOrder} onError={ws.setError} onReload={ws.refresh} compact />}
        />
      </aside>
      {dialog && (
        <NewOrderDialog
          orderType={dialog.type}
          place={dialog.table?.name}
          busy={creation.busy}
          error={creation.error}
          onClose={() => setDialog(null)}
          onCreate={(result) => void create(result)}
        />
      )}
      {choosing && (
        <ChooseCustomerDialog
          onClose={() => setChoosing(false)}
          onPick={(customer) => {
            setChoosing(false);
            void ws.act((o) => setOrderCustomer(o, customer.id), showsCustomer(customer.id));
          }}
        />
      )}
    </div>
  );
}
