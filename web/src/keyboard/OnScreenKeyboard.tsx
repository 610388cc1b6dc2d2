import { lazy, Suspense, useEffect } from 'react';
import { createPortal } from 'react-dom';
import { KeyboardLauncher } from './KeyboardLauncher';
import { useKeyboardState } from './state';
import { startKeyboardTracking } from './tracking';
import './launcher.css';

const loadPanel = () => import('./KeyboardPanel');
const KeyboardPanel = lazy(loadPanel);

/** The on-screen keyboard: follows the page's fields, draws the launcher and, while open, the panel. */
export function OnScreenKeyboard() {
  const { open, enabled } = useKeyboardState();
  useEffect(() => startKeyboardTracking(), []);
  // Fetch the panel while the keyboard is on, so the first tap does not wait for it.
  useEffect(() => {
    if (enabled) void loadPanel();
  }, [enabled]);
  return createPortal(
    <>
      <KeyboardLauncher />
      {open && (
        <Suspense fallback={null}>
          <KeyboardPanel />
        </Suspense>
      )}
    </>,
    document.body,
  );
}
