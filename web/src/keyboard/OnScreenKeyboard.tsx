import { lazy, Suspense, useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useLayer } from '../ui/escapeLayers';
import { KeyboardLauncher } from './KeyboardLauncher';
import { keyboardPage, useKeyboardState } from './state';
import { closeKeyboard, startKeyboardTracking } from './tracking';
import './launcher.css';

const loadPanel = () => import('./KeyboardPanel');
const KeyboardPanel = lazy(loadPanel);

const typingInDialog = () => keyboardPage.target?.isConnected === true && keyboardPage.target.closest('.dialog-backdrop') !== null;

/** The on-screen keyboard: follows the page's fields, draws the launcher and, while open, the panel. */
export function OnScreenKeyboard() {
  const { open, enabled } = useKeyboardState();
  useEffect(() => startKeyboardTracking(), []);
  // Open, the keyboard is what Escape closes first (its own Esc key too), so
  // the close question never comes under it. Typing in a dialog, it is part
  // of that dialog: Escape closes the dialog, and the keyboard with its field.
  useLayer(open, closeKeyboard, typingInDialog);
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
