import { lazy, StrictMode, Suspense } from 'react';
import { createRoot } from 'react-dom/client';
import { installPageStart } from './pageStart';
import { ScreenErrorBoundary } from './ui/ScreenErrorBoundary';
import { showWindowOnce } from './ui/window';
import { AppRoot } from './start/AppRoot';
import { CloseGuard } from './start/CloseGuard';
import { OnScreenKeyboard } from './keyboard/OnScreenKeyboard';

const SHOW_WINDOW_AT_LATEST_MS = 3000;
// Only the customer's screen needs it: the till's start does not load it.
const CustomerDisplay = lazy(() => import('./customer-display/CustomerDisplay').then((m) => ({ default: m.CustomerDisplay })));

installPageStart();

const root = createRoot(document.getElementById('root')!);
if (window.location.hash === '#customer-display') {
  root.render(
    <StrictMode>
      <ScreenErrorBoundary>
        <Suspense fallback={null}>
          <CustomerDisplay />
        </Suspense>
      </ScreenErrorBoundary>
    </StrictMode>,
  );
} else {
  root.render(
    <StrictMode>
      <ScreenErrorBoundary>
        <AppRoot />
        <CloseGuard />
        <OnScreenKeyboard />
      </ScreenErrorBoundary>
    </StrictMode>,
  );
  setTimeout(() => void showWindowOnce(), SHOW_WINDOW_AT_LATEST_MS);
}
