/**
 * The bills list as the browser tests drive it until the cashier layouts
 * mount it: Classic's panel or Modern's page by the user's theme (?look=
 * classic|modern stores it first), a "Settings" button opening this PC's
 * settings, whose Theme section switches between the two. The signed-in
 * user's shift is loaded as Cashier Control does.
 */
import { lazy, Suspense, useEffect, useState } from 'react';
import { useEvents } from '../api/events';
import { makeSession, SessionContext, type StaffUser } from '../api/session';
import { BillsPage } from '../bills/BillsPage';
import { BillsPanel } from '../bills/BillsPanel';
import { storeTheme, useCashierTheme } from '../cashier/themes';
import { OwedWatch } from '../owed/OwedWatch';
import { ShiftProvider } from '../shifts/ShiftContext';

const SettingsDialog = lazy(() => import('../printing/SettingsDialog').then((m) => ({ default: m.SettingsDialog })));

export default function BillsHarness({ user }: { user: StaffUser }) {
  const [session] = useState(() => {
    const look = new URLSearchParams(location.search).get('look');
    if (look) storeTheme(user.id, look === 'modern' ? 'blue' : 'classic');
    return makeSession(user, () => undefined);
  });
  const [theme, setTheme] = useCashierTheme(user.id);
  const [refreshKey, setRefreshKey] = useState(0);
  const [settings, setSettings] = useState(false);
  useEvents((event) => {
    if (event.kind === 'resync' || event.kind.startsWith('order.') || event.kind.startsWith('table')) setRefreshKey((n) => n + 1);
  });
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-cashier-control', 'open');
    if (theme === 'blue') root.setAttribute('data-cashier-theme', 'blue');
    else root.removeAttribute('data-cashier-theme');
  }, [theme]);

  return (
    <SessionContext.Provider value={session}>
      <ShiftProvider>
        <OwedWatch>
          <div className="bills-harness" data-theme={theme}>
            <header className="bills-harness__bar">
              <button type="button" className="secondary" onClick={() => setSettings(true)}>
                Settings
              </button>
            </header>
            <div className="bills-harness__body">{theme === 'blue' ? <BillsPage refreshKey={refreshKey} onReports={() => undefined} /> : <BillsPanel refreshKey={refreshKey} />}</div>
            {settings && (
              <Suspense fallback={null}>
                <SettingsDialog theme={theme} setTheme={setTheme} onClose={() => setSettings(false)} />
              </Suspense>
            )}
          </div>
        </OwedWatch>
      </ShiftProvider>
    </SessionContext.Provider>
  );
}
