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
 * Where the focus goes when the focused control inside the box is taken off
 * the page (a button replaced by the panel it opened): without this it falls
 * to the page, where keys no longer reach the box (Escape stops closing it).
 * It goes to the nearest element on the control's way up that takes the
 * focus by its tab index (that panel), else to the box itself.
 */
function keepFocusInside(box: HTMLElement): () => void {
  let last: Element | null = null;
  const onFocus = (event: FocusEvent) => {
    last = event.target as Element;
  };
  const observer = new MutationObserver((records) => {
    const active = document.activeElement;
    if (top() !== box || !last || last.isConnected || (active !== null && active !== document.body)) return;
    const lost = last;
    const record = records.find((r) => Array.from(r.removedNodes).some((n) => n === lost || n.contains(lost)));
    let to: Element | null = record && record.target.isConnected ? (record.target as Element) : null;
    while (to && to !== box && box.contains(to) && !to.hasAttribute('tabindex')) to = to.parentElement;
    (to instanceof HTMLElement && box.contains(to) ? to : box).focus({ preventScroll: true });
  });
  box.addEventListener('focusin', onFocus);
  observer.observe(box, { childList: true, subtree: true });
  return () => {
    observer.disconnect();
    box.removeEventListener('focusin', onFocus);
  };
}

/**
 * Where the focus goes back to when a box closes: the control that opened
 * it, else what opened the pop-up that control lived in (named by its
 * `aria-controls`, taken while the control is still on the page), else the
 * screen's main place.
 */
function returnPlaces(opener: HTMLElement | null): HTMLElement[] {
  if (!opener) return [];
  const places: HTMLElement[] = [opener];
  const controllers = Array.from(document.querySelectorAll<HTMLElement>('[aria-controls]'));
  for (let el = opener.parentElement; el; el = el.parentElement) {
    const id = el.id;
    if (!id) continue;
    const controller = controllers.find((c) => c.getAttribute('aria-controls')!.split(/\s+/).includes(id));
    if (controller) places.push(controller);
  }
  return places;
}

function focusMainPlace(): void {
  const main = document.querySelector<HTMLElement>('main');
  if (!main) return;
  if (!main.hasAttribute('tabindex')) main.tabIndex = -1;
  main.focus({ preventScroll: true });
}

/** Whether the element is on the page and can take the focus (not in a hidden or inert part). */
const shown = (el: HTMLElement) => el.isConnected && !el.closest('[inert],[hidden]');

/**
 * Moves the focus into a box when it opens (to `initial`, else the box
 * itself, which needs tabIndex -1), keeps Tab inside it while it is the
 * newest open box (also when the focused control goes), and gives the focus
 * back to where it was when it closes.
 */
export function useFocusTrap(boxRef: RefObject<HTMLElement | null>, initialRef?: RefObject<HTMLElement | null>): void {
  // Taken while the box is first drawn, before a field inside it takes the focus on its own.
  const [places] = useState(() => returnPlaces(document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null));
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    if (traps.length === 0) {
      document.addEventListener('focusin', onFocusIn);
      document.addEventListener('keydown', onKeyDown);
    }
    traps.push(box);
    if (!box.contains(document.activeElement)) (initialRef?.current ?? box).focus();
    const stopKeeping = keepFocusInside(box);
    return () => {
      stopKeeping();
      const index = traps.lastIndexOf(box);
      if (index >= 0) traps.splice(index, 1);
      if (traps.length === 0) {
        document.removeEventListener('focusin', onFocusIn);
        document.removeEventListener('keydown', onKeyDown);
      }
      // Only when the focus went down with the box: a user who moved on keeps their place.
      const active = document.activeElement;
      const lost = active === null || active === document.body || box.contains(active);
      if (!lost) return;
      const back = places.find(shown);
      if (back) back.focus();
      // Another box still open takes it, else the screen's main place.
      else if (top()) top()!.focus({ preventScroll: true });
      else focusMainPlace();
    };
  }, [boxRef, initialRef, places]);
}
