import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/tokens.css';
import './styles/base.css';
import './styles/touch.css';
import './styles/dialog.css';
import './styles/widgets.css';
import { startDisplayProfile } from './display/profile';
import { installErrorListeners } from './ui/errors';
import { blockCtrlWheelZoom, installPageBehaviours } from './ui/pageBehaviours';
import { ScreenErrorBoundary } from './ui/ScreenErrorBoundary';
import { showWindowOnce } from './ui/window';
import { AppRoot } from './start/AppRoot';
import { CustomerDisplay } from './customer-display/CustomerDisplay';

const SHOW_WINDOW_AT_LATEST_MS = 3000;

blockCtrlWheelZoom();
startDisplayProfile();
installPageBehaviours();
installErrorListeners();

const root = createRoot(document.getElementById('root')!);
if (window.location.hash === '#customer-display') {
  root.render(
    <StrictMode>
      <ScreenErrorBoundary>
        <CustomerDisplay />
      </ScreenErrorBoundary>
    </StrictMode>,
  );
} else {
  root.render(
    <StrictMode>
      <ScreenErrorBoundary>
        <AppRoot />
      </ScreenErrorBoundary>
    </StrictMode>,
  );
  setTimeout(() => void showWindowOnce(), SHOW_WINDOW_AT_LATEST_MS);
}
