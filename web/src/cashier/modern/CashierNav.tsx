import {
  ArrowLeft,
  CalendarCheck,
  ChartColumn,
  ClipboardList,
  House,
  LayoutGrid,
  LogOut,
  Maximize,
  Minimize,
  PanelLeftClose,
  PanelLeftOpen,
  QrCode,
  ReceiptText,
  Settings,
  type LucideIcon,
} from 'lucide-react';
import type { Ref } from 'react';
import type { HealthState } from '../../api/health';
import { BillRequestsAlert } from '../../billRequests/BillRequestsAlert';
import { AppOrdersAlert } from '../../online/AppOrdersAlert';
import { NewOnlineOrderAlert } from '../../online/NewOnlineOrderAlert';
import { AppOrderOutcomes } from '../../shop/laterOutcomes';
import { QrOrdersAlert } from '../../online/QrOrdersAlert';
import { useSession } from '../../api/session';
import type { ModernView } from '../CashierStore';
import { OrderSwitches } from '../OrderSwitches';
import { VegSwitch } from '../VegSwitch';
import { OperationsMenu } from './OperationsMenu';
import type { CategoryView } from './useCategoryView';

export interface CashierNavProps {
  view: ModernView;
  browse: boolean;
  runningCount: number;
  /** Guests' QR orders waiting; null while that count is not known. */
  qrCount: number | null;
  health: HealthState;
  canOpenReports: boolean;
  full: boolean;
  categoryView: CategoryView;
  billRequestsRef: Ref<HTMLButtonElement>;
  /** Raised on "bill_requests.changed" and "resync". */
  billRequestsKey: unknown;
  /** A taken bill request: its order, with the checkout open. */
  onBillRequest: (orderId: string) => void;
  onPage: (view: ModernView) => void;
  onBrowse: () => void;
  onFullScreen: () => void;
  onCategoryView: () => void;
  onSettings: () => void;
  onExit: () => void;
  onSignOut: () => void;
}

function NavButton({ label, icon: Icon, on = false, badge = 0, className = '', onClick }: { label: string; icon: LucideIcon; on?: boolean; badge?: number; className?: string; onClick: () => void }) {
  return (
    <button type="button" className={`nav2__button${on ? ' nav2__button--on' : ''} ${className}`} aria-label={label} title={label} aria-current={on ? 'page' : undefined} onClick={onClick}>
      <Icon size={20} aria-hidden="true" />
      {badge > 0 && (
        <span className="nav2__badge" aria-hidden="true">
          {badge}
        </span>
      )}
    </button>
  );
}

/** The Modern layout's dark bar: pages, the drawer, the restaurant switches and the ways out. */
export function CashierNav({
  view,
  browse,
  runningCount,
  qrCount,
  health,
  canOpenReports,
  full,
  categoryView,
  billRequestsRef,
  billRequestsKey,
  onBillRequest,
  onPage,
  onBrowse,
  onFullScreen,
  onCategoryView,
  onSettings,
  onExit,
  onSignOut,
}: CashierNavProps) {
  const { can } = useSession();
  return (
    <nav className="nav2" aria-label="Cashier navigation">
      <NavButton label="Home" icon={House} on={view === 'tables' || (view === 'menu' && !browse)} onClick={() => onPage('tables')} />
      <NavButton label="Orders" icon={ClipboardList} on={view === 'orders'} badge={runningCount} onClick={() => onPage('orders')} />
      <NavButton label="Menu" icon={LayoutGrid} on={view === 'menu' && browse} onClick={onBrowse} />
      {(can('bills.settle') || can('bills.refund')) && <NavButton label="Bills" icon={ReceiptText} on={view === 'bills'} onClick={() => onPage('bills')} />}
      {(can('reservations.manage') || can('orders.create')) && (
        <NavButton label="Reservations" icon={CalendarCheck} on={view === 'reservations'} onClick={() => onPage('reservations')} />
      )}
      {qrCount !== null && <NavButton label="QR Orders" icon={QrCode} on={view === 'qr'} badge={qrCount} onClick={() => onPage('qr')} />}
      {canOpenReports && <NavButton label="Reports" icon={ChartColumn} on={view === 'reports'} onClick={() => onPage('reports')} />}
      {can('bills.settle') && <OperationsMenu />}
      <OrderSwitches look="bar" />
      <VegSwitch look="bar" />
      <NewOnlineOrderAlert onOpen={() => onPage('orders')} />
      <AppOrderOutcomes />
      <AppOrdersAlert onOpen={() => onPage('orders')} />
      <QrOrdersAlert onOpen={() => onPage('qr')} />
      <BillRequestsAlert look="modern" ref={billRequestsRef} refreshKey={billRequestsKey} onOpen={onBillRequest} />
      <span className="nav2__space" />
      <hr className="nav2__rule" />
      {health.state === 'disconnected' && (
        <span className="nav2__offline" role="status" title="The restaurant PC cannot be reached">
          Offline
        </span>
      )}
      <NavButton label={full ? 'Exit full screen' : 'Full screen'} icon={full ? Minimize : Maximize} onClick={onFullScreen} />
      <NavButton
        label={categoryView === 'icons' ? 'Show category names' : 'Show category icons only'}
        icon={categoryView === 'icons' ? PanelLeftOpen : PanelLeftClose}
        onClick={onCategoryView}
      />
      <NavButton label="Settings" icon={Settings} onClick={onSettings} />
      <NavButton label="Back to start" icon={ArrowLeft} onClick={onExit} />
      <NavButton label="Sign out" icon={LogOut} className="nav2__signout" onClick={onSignOut} />
    </nav>
  );
}
