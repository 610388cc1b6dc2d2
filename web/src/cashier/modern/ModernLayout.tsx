import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSession } from '../../api/session';
import { useQrWaiting } from '../../online/useQrOrders';
import { useShopOrders } from '../../online/useShopOrders';
import { useCashierStore, writeModernState, type ModernState, type ModernView } from '../CashierStore';
import type { ModernLayoutProps } from '../layoutProps';
import { NoticeSlot } from '../NoticeDock';
import { CashierNav } from './CashierNav';
import { startNavigation, toBrowsing, toOrderId, toPage } from './navigation';
import { useCashierData } from '../useCashierData';
import { useCategoryView } from './useCategoryView';
import { useQuickBills } from './useQuickBills';
import { useToast } from './useToast';
import { WorkArea } from './WorkArea';
import './modern.css';

/** Tables of every floor by id, with their floor. */
export function tablesById(floors: ReturnType<typeof useCashierData>['floors']) {
  const byId = new Map<string, { table: (typeof floors)[number]['tables'][number]; floor: (typeof floors)[number] }>();
  for (const floor of floors) for (const table of floor.tables) byId.set(table.id, { table, floor });
  return byId;
}

/**
 * The whole Cashier Control screen in the Modern theme: the navigation bar,
 * the page, and beside Home and Menu the order panel. It starts where the
 * shared store says and writes every move back to it.
 */
export function ModernLayout(props: ModernLayoutProps) {
  const { user } = useSession();
  const store = useCashierStore();
  const [nav, setNav] = useState<ModernState>(() => startNavigation(store));
  useEffect(() => writeModernState(store, nav), [store, nav]);
  const data = useCashierData();
  const [categoryView, toggleCategoryView] = useCategoryView(user.id);
  const [toast, showToast] = useToast();
  const billRequestsRef = useRef<HTMLButtonElement>(null);

  const tables = useMemo(() => tablesById(data.floors), [data.floors]);
  const picked = nav.tableId ? (tables.get(nav.tableId) ?? null) : null;
  const activeOrderId = nav.orderId ?? picked?.table.openOrder?.id ?? null;
  const shop = useShopOrders();
  const qrCount = useQrWaiting();
  // Web orders from the table QR wait on the QR Orders page, not here.
  const runningCount = data.orders.filter((o) => o.orderType !== 'dine_in').length + shop.orders.filter((o) => o.channel !== 'web').length;
  // The workspace lives in the work area; a taken bill request asks it for the order's checkout.
  const openCheckoutRef = useRef<((orderId: string) => void) | null>(null);
  const quick = useQuickBills(user.id, activeOrderId, data.reload);

  const page = useCallback((view: ModernView) => setNav((n) => toPage(n, view)), []);
  const withPanel = nav.view === 'tables' || nav.view === 'menu';

  return (
    <div className={`modern${withPanel && data.menu ? ' modern--panel' : ''}`}>
      <CashierNav
        view={nav.view}
        browse={nav.browse}
        runningCount={runningCount}
        qrCount={qrCount}
        health={props.health}
        canOpenReports={props.canOpenReports}
        full={props.full}
        categoryView={categoryView}
        billRequestsRef={billRequestsRef}
        billRequestsKey={data.counters.billRequests}
        onBillRequest={(orderId) => {
          setNav((n) => toOrderId(n, orderId, data.orders));
          openCheckoutRef.current?.(orderId);
        }}
        onPage={page}
        onBrowse={() => setNav(toBrowsing)}
        onFullScreen={props.full ? props.leaveFullScreen : props.enterFullScreen}
        onCategoryView={toggleCategoryView}
        onSettings={props.openSettings}
        onExit={props.onExit}
        onSignOut={props.signOut}
      />
      {data.menu ? (
        <WorkArea
          nav={nav}
          setNav={setNav}
          data={data}
          menu={data.menu}
          picked={picked}
          activeOrderId={activeOrderId}
          quick={quick}
          toast={toast}
          showToast={showToast}
          categoryView={categoryView}
          billRequestsRef={billRequestsRef}
          canOpenReports={props.canOpenReports}
          shop={shop}
          openCheckoutRef={openCheckoutRef}
        />
      ) : (
        <main className="modern__middle">
          {data.error ? (
            <p className="modern__error" role="alert">
              {data.error}
            </p>
          ) : (
            <p className="modern__loading">Loading…</p>
          )}
        </main>
      )}
      <NoticeSlot />
    </div>
  );
}
