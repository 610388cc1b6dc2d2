import { useEffect, useState, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
  '[contenteditable="true"]',
].join(',');

/** The elements Tab can reach inside a box, in document order. */
export function focusables(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.closest('[inert],[hidden]'));
}

// Traps in the order they opened: only the newest one holds the focus, so a
// box opened over another takes over and hands back when it closes.
const traps: HTMLElement[] = [];

const top = () => traps[traps.length - 1] ?? null;

function onFocusIn(event: FocusEvent) {
  const box = top();
  const target = event.target as Node | null;
  if (!box || !target || box.contains(target)) return;
  // A Tab the key handler did not see (WebKitGTK names Shift+Tab apart) left
  // the box: leaving backwards from its start wraps to its end.
  const items = focusables(box);
  const from = event.relatedTarget;
  const backwards = items.length > 1 && (from === items[0] || from === box);
  (backwards ? items[items.length - 1] : (items[0] ?? box)).focus();
}

function onKeyDown(event: KeyboardEvent) {
  const box = top();
  if (!box || event.key !== 'Tab' || event.defaultPrevented) return;
  const items = focusables(box);
  const active = document.activeElement;
  const inside = active !== null && box.contains(active);
  if (items.length === 0) {
    event.preventDefault();
    box.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (event.shiftKey && (!inside || active === first || active === box)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * Moves the focus into a box when it opens (to `initial`, else the box
 * itself, which needs tabIndex -1), keeps Tab inside it while it is the
 * newest open box, and gives the focus back to where it was when it closes.
 */
export function useFocusTrap(boxRef: RefObject<HTMLElement | null>, initialRef?: RefObject<HTMLElement | null>): void {
  // Taken while the box is first drawn, before a field inside it takes the focus on its own.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null));
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    if (traps.length === 0) {
      document.addEventListener('focusin', onFocusIn);
      document.addEventListener('keydown', onKeyDown);
    }
    traps.push(box);
    if (!box.contains(document.activeElement)) (initialRef?.current ?? box).focus();
    return () => {
      const index = traps.lastIndexOf(box);
      if (index >= 0) traps.splice(index, 1);
      if (traps.length === 0) {
        document.removeEventListener('focusin', onFocusIn);
        document.removeEventListener('keydown', onKeyDown);
      }
      // Only when the focus went down with the box: a user who moved on keeps their place.
      const active = document.activeElement;
      const lost = active === null || active === document.body || box.contains(active);
      if (lost && opener?.isConnected) opener.focus();
    };
  }, [boxRef, initialRef, opener]);
}
