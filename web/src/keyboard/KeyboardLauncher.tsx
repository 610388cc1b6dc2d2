import { Keyboard } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type CSSProperties, type PointerEvent } from 'react';
import { clampPoint, clearance, dockedBottom, ICON_KEY, launcherGap, readStoredPoint, storePoint, type Point } from './placement';
import { useKeyboardState } from './state';
import { toggleKeyboardEnabled } from './tracking';
import { useLayoutWatch, useWindowSize } from './useWindowSize';

/** A press must move this far before the launcher follows it; less is a tap. */
export const DRAG_THRESHOLD_PX = 6;
const UNMEASURED_PX = 40;

const ON_TITLE = 'On-screen keyboard is on: it opens when you tap a field. Press to switch it off.';
const OFF_TITLE = 'Switch on the on-screen keyboard: it then opens when you tap or click a field.';

/** Bottom offset when docked above Cashier Control's status bar or its "Back to normal view" button. */
function dockedAt(): number | null {
  if (!document.documentElement.hasAttribute('data-cashier-control')) return null;
  for (const selector of ['.statusbar', '.office__unfull']) {
    const el = document.querySelector(selector);
    const rect = el?.getBoundingClientRect();
    if (rect && rect.height > 0) return dockedBottom(window.innerHeight, rect.top);
  }
  return null;
}

interface Drag {
  id: number;
  startX: number;
  startY: number;
  grabX: number;
  grabY: number;
  moved: boolean;
  at: Point | null;
}

export function KeyboardLauncher() {
  const { enabled } = useKeyboardState();
  const win = useWindowSize();
  const ref = useRef<HTMLButtonElement>(null);
  const [docked, setDocked] = useState<number | null>(null);
  const [stored, setStored] = useState<Point | null>(() => readStoredPoint(ICON_KEY));
  const [dragAt, setDragAt] = useState<Point | null>(null);
  const [side, setSide] = useState(UNMEASURED_PX);
  const drag = useRef<Drag | null>(null);
  const swallowClick = useRef(false);

  // Its size follows the window's smaller side.
  useLayoutEffect(() => {
    const width = ref.current?.offsetWidth ?? 0;
    if (width > 0) setSide(width);
  }, [win.width, win.height]);

  useLayoutWatch(() => setDocked(dockedAt()), []);

  // Room at the end of the lists under the launcher, at its corner and docked
  // in Cashier Control alike; a place the user chose is theirs to mind.
  const keepsClear = dragAt === null && (docked !== null || stored === null);
  useLayoutWatch(() => {
    const launcher = ref.current?.getBoundingClientRect();
    document.querySelectorAll<HTMLElement>('[data-vkb-clear]').forEach((el) => {
      el.style.setProperty('--vkb-clear', '0px');
      const room = keepsClear && launcher ? clearance(el.getBoundingClientRect(), launcher) : 0;
      el.style.setProperty('--vkb-clear', `${room}px`);
    });
  }, [keepsClear, docked, win.width, win.height]);

  const gap = launcherGap(win.width, win.height);
  let style: CSSProperties;
  if (docked !== null) {
    style = { left: gap, bottom: docked };
  } else if (dragAt ?? stored) {
    const p = clampPoint((dragAt ?? stored)!, side, side, win.width, win.height);
    style = { left: p.x, top: p.y };
  } else {
    style = { right: gap, bottom: gap };
  }

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    // The focused field keeps the focus (and its caret).
    event.preventDefault();
    if (docked !== null) return;
    const rect = event.currentTarget.getBoundingClientRect();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = {
      id: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      grabX: event.clientX - rect.left,
      grabY: event.clientY - rect.top,
      moved: false,
      at: null,
    };
  };

  const onPointerMove = (event: PointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    if (!d || d.id !== event.pointerId) return;
    if (!d.moved && Math.hypot(event.clientX - d.startX, event.clientY - d.startY) < DRAG_THRESHOLD_PX) return;
    d.moved = true;
    d.at = clampPoint({ x: event.clientX - d.grabX, y: event.clientY - d.grabY }, side, side, window.innerWidth, window.innerHeight);
    setDragAt(d.at);
  };

  const onPointerEnd = (event: PointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    if (!d || d.id !== event.pointerId) return;
    drag.current = null;
    if (!d.moved || !d.at) return;
    storePoint(ICON_KEY, d.at);
    setStored(d.at);
    setDragAt(null);
    // The click that ends a drag comes right after this, in the same task.
    swallowClick.current = true;
    setTimeout(() => (swallowClick.current = false), 0);
  };

  return (
    <button
      ref={ref}
      type="button"
      data-vkb=""
      className={`vkb-launcher${enabled ? ' vkb-launcher--on' : ''}${docked !== null ? ' vkb-launcher--docked' : ''}`}
      aria-label="On-screen keyboard"
      aria-pressed={enabled}
      title={enabled ? ON_TITLE : OFF_TITLE}
      style={style}
      onPointerDown={onPointerDown}
      onMouseDown={(e) => e.preventDefault()}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onClick={() => {
        if (!swallowClick.current) toggleKeyboardEnabled();
      }}
    >
      <Keyboard aria-hidden="true" />
    </button>
  );
}
