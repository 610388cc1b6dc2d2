import { useCallback, useEffect, useRef } from 'react';

/**
 * A button disabled while its work runs drops the focus to the page, where
 * keys no longer reach the dialog around it (Escape stops closing it). Call
 * the returned `hold` when the work starts; once `busy` is over the focus
 * goes back to what had it then, unless something else took it meanwhile.
 */
export function useFocusBack(busy: boolean): () => void {
  const held = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (busy) return;
    const element = held.current;
    held.current = null;
    const active = document.activeElement;
    if (element?.isConnected && (active === null || active === document.body)) element.focus();
  }, [busy]);
  return useCallback(() => {
    const active = document.activeElement;
    held.current = active instanceof HTMLElement && active !== document.body ? active : null;
  }, []);
}
