import { Maximize, Minimize } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { insideShell } from '../shell/shell';
import { setFullScreen } from '../ui/window';
import './fullScreen.css';

const FIELDS = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';

/**
 * Whether an Escape press should leave full screen: not when something took
 * it already, a dialog is open, or the user is typing in a field.
 */
export function escapeLeavesFullScreen(event: KeyboardEvent): boolean {
  if (event.key !== 'Escape' || event.defaultPrevented) return false;
  if (document.querySelector('[role="dialog"]')) return false;
  const active = document.activeElement;
  if (active instanceof HTMLElement && (active.isContentEditable || active.matches(FIELDS))) return false;
  return true;
}

export interface FullScreenState {
  full: boolean;
  enter: () => void;
  leave: () => void;
}

/** The screen's full-screen flag, its Escape rule, and full screen off when the screen goes. */
export function useFullScreen(): FullScreenState {
  const [full, setFull] = useState(false);
  const fullRef = useRef(false);

  const enter = useCallback(() => {
    fullRef.current = true;
    setFull(true);
    void setFullScreen(true);
  }, []);
  const leave = useCallback(() => {
    fullRef.current = false;
    setFull(false);
    void setFullScreen(false);
  }, []);

  useEffect(() => {
    if (!full) return;
    const onKey = (event: KeyboardEvent) => {
      if (!escapeLeavesFullScreen(event)) return;
      event.preventDefault();
      leave();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [full, leave]);

  // In a plain browser the browser's own Escape leaves full screen without us.
  useEffect(() => {
    if (insideShell()) return;
    const onChange = () => {
      if (!document.fullscreenElement && fullRef.current) {
        fullRef.current = false;
        setFull(false);
      }
    };
    document.addEventListener('fullscreenchange', onChange);
    return () => document.removeEventListener('fullscreenchange', onChange);
  }, []);

  useEffect(
    () => () => {
      if (fullRef.current) void setFullScreen(false);
    },
    [],
  );

  return { full, enter, leave };
}

export function FullScreenButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="icon-button" aria-label="Full screen" title="Full screen (Esc to go back)" onClick={onClick}>
      <Maximize size={20} aria-hidden="true" />
    </button>
  );
}

export function BackToNormalButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="office__unfull" aria-label="Back to normal view" title="Back to normal view (Esc)" onClick={onClick}>
      <Minimize size={22} aria-hidden="true" />
    </button>
  );
}
