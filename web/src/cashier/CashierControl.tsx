import { ArrowLeft, BarChart3, Power, Settings } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import type { HealthState } from '../api/health';
import { useSession } from '../api/session';
import { StatusBar } from '../start/StatusBar';
import { Dialog } from '../ui/Dialog';
import { CashierStoreContext, newCashierStore } from './CashierStore';
import { keepTapped, leftTapped, releaseBeforeLeaving, releaseTapped } from './emptyOrders';
import { BackToNormalButton, FullScreenButton, useFullScreen } from './fullScreen';
import { NoticeSlot } from './NoticeDock';
import { OrderSwitches } from './OrderSwitches';
import { OwedWatch } from '../owed/OwedWatch';
import { ShiftBar, ShiftPill, ShiftProvider } from './shiftSlots';
import { useCashierTheme } from './themes';
import { VegSwitch } from './VegSwitch';
import './cashier.css';

const ClassicLayout = lazy(() => import('./ClassicLayout').then((m) => ({ default: m.ClassicLayout })));
const ModernLayout = lazy(() => import('./ModernLayout').then((m) => ({ default: m.ModernLayout })));
const SettingsDialog = lazy(() => import('../printing/SettingsDialog').then((m) => ({ default: m.SettingsDialog })));
const PosReport = lazy(() => import('../reports/PosReport').then((m) => ({ default: m.PosReport })));

export const REPORT_PERMISSIONS = ['reports.pos', 'reports.sales', 'reports.financial'] as const;

export interface CashierControlProps {
  health: HealthState;
  restaurantName?: string;
  /** The session's sign-out. */
  onExit: () => void;
}

/** The marks on the page's root element that the style sheet keys the cashier look on. */
function useRootMarks(modern: boolean) {
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-cashier-control', 'open');
    return () => root.removeAttribute('data-cashier-control');
  }, []);
  useEffect(() => {
    if (!modern) return;
    const root = document.documentElement;
    root.setAttribute('data-cashier-theme', 'blue');
    return () => root.removeAttribute('data-cashier-theme');
  }, [modern]);
}

/** The screen a signed-in cashier works in: the user's layout with the services both layouts share. */
export function CashierControl({ health, restaurantName, onExit: exit }: CashierControlProps) {
  const { user, can, signOut: endSession } = useSession();
  const [theme, setTheme] = useCashierTheme(user.id);
  const [store] = useState(() => {
    const fresh = newCashierStore();
    keepTapped(fresh, user.id);
    return fresh;
  });
  // Empty orders a closed window left behind are released when the user comes back.
  useEffect(() => {
    if (store.tapped.size > 0) void releaseTapped(store, leftTapped(store));
  }, [store]);
  // Empty orders opened by a tap are released before the user goes; with the store gone nobody would.
  const leaving = (then: () => void) => () => {
    if (store.tapped.size === 0) then();
    else void releaseBeforeLeaving(store).then(then);
  };
  const signOut = leaving(endSession);
  const onExit = leaving(exit);
  const { full, enter, leave } = useFullScreen();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [reportOpen, setReportOpen] = useState(false);
  const canOpenReports = REPORT_PERMISSIONS.some((p) => can(p));
  const modern = theme === 'blue';
  useRootMarks(modern);

  const dialogs = (
    <>
      {settingsOpen && (
        <Suspense fallback={null}>
          <SettingsDialog theme={theme} setTheme={setTheme} onClose={() => setSettingsOpen(false)} />
        </Suspense>
      )}
      {reportOpen && (
        <Dialog title="POS Report" wide className="dialog--report" onClose={() => setReportOpen(false)}>
          <Suspense fallback={<p className="muted">Loading report…</p>}>
            <PosReport />
          </Suspense>
        </Dialog>
      )}
    </>
  );

  return (
    <CashierStoreContext.Provider value={store}>
      <ShiftProvider>
        <OwedWatch>
          {modern ? (
            <div className="cashier cashier--modern">
              <Suspense fallback={null}>
                <ModernLayout
                  health={health}
                  theme={theme}
                  setTheme={setTheme}
                  openSettings={() => setSettingsOpen(true)}
                  onExit={onExit}
                  signOut={signOut}
                  canOpenReports={canOpenReports}
                  full={full}
                  enterFullScreen={enter}
                  leaveFullScreen={leave}
                />
              </Suspense>
            </div>
          ) : (
            <div className={`cashier cashier--classic${full ? ' cashier--full' : ''}`}>
              {!full && (
                <header className="office__bar office__bar--cashier">
                  <button type="button" className="icon-button" aria-label="Back to start" title="Back to start" onClick={onExit}>
                    <ArrowLeft size={20} aria-hidden="true" />
                  </button>
                  <h1 className="office__title">Cashier Control</h1>
                  <div className="office__shift">
                    <ShiftBar />
                  </div>
                  <OrderSwitches look="header" />
                  <VegSwitch look="header" />
                  <span className="office__spacer" />
                  {canOpenReports && (
                    <button type="button" className="office__report" aria-label="POS Report" onClick={() => setReportOpen(true)}>
                      <BarChart3 size={18} aria-hidden="true" />
                      <span className="office__report-text">POS Report</span>
                    </button>
                  )}
                  <span className="office__operator">
                    Cashier: <strong>{user.fullName}</strong>
                  </span>
                  <button type="button" className="icon-button" aria-label="Settings" title="Settings" onClick={() => setSettingsOpen(true)}>
                    <Settings size={20} aria-hidden="true" />
                  </button>
                  <FullScreenButton onClick={enter} />
                  <button type="button" className="icon-button office__signout" aria-label="Sign out" title="Sign out" onClick={signOut}>
                    <Power size={20} aria-hidden="true" />
                  </button>
                </header>
              )}
              <main className="cashier__body">
                <Suspense fallback={null}>
                  <ClassicLayout />
                </Suspense>
              </main>
              <NoticeSlot />
              {!full && (
                <StatusBar health={health} restaurantName={restaurantName}>
                  <ShiftPill />
                </StatusBar>
              )}
              {full && <BackToNormalButton onClick={leave} />}
            </div>
          )}
          {dialogs}
          </OwedWatch>
      </ShiftProvider>
    </CashierStoreContext.Provider>
  );
}
