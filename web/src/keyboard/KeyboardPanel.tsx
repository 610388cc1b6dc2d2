import { GripHorizontal, Keyboard, X } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type PointerEvent } from 'react';
import { focusedField, usesPhoneLayout } from './fields';
import { FullKeyboard } from './FullKeyboard';
import { clearKeyboardInsets, insetsTakeEffectAt, onInsetsApplied, scheduleKeyboardInsets } from './insets';
import { NumericPad } from './NumericPad';
import { PhoneKeyboard } from './PhoneKeyboard';
import { clampPoint, keyboardRoom, keyTouchSize, placePanel, POSITION_KEY, readStoredPoint, storePoint, touchKeyRow, type Point } from './placement';
import { defaultKeyboardScale, keyboardPage, setKeyboardLayout, stepKeyboardSize, useKeyboardState } from './state';
import { closeKeyboard, setKeyboardEnabled } from './tracking';
import { useWindowSize } from './useWindowSize';
import './panel.css';

/** Narrower than this, Backspace and Caps Lock show their icons only. */
const NARROW_PX = 470;
const WATCH_MS = 400;
/** The field is scrolled into its dialog this long after the insets moved the dialog. */
const SCROLL_AFTER_INSETS_MS = 30;

interface PanelDrag {
  id: number;
  grabX: number;
  grabY: number;
  at: Point | null;
}

/** The action rows that stick to a dialog's bottom while the keyboard is open (as the dialogs' style sheet says). */
const STICKY_ACTIONS = ':scope > :is(.actions, .dialog__actions):last-child, form > :is(.actions, .dialog__actions):last-child, form > button[type="submit"], .dialog__go';

/** The box the field scrolls in: the nearest on its way up that scrolls. */
function scrollerOf(field: HTMLElement, body: HTMLElement): HTMLElement {
  for (let up = field.parentElement; up && up !== body; up = up.parentElement) {
    if (/auto|scroll/.test(getComputedStyle(up).overflowY) && up.scrollHeight > up.clientHeight) return up;
  }
  return body;
}

/** Scrolls a field into view in its dialog, clear of the action row that sticks to the dialog's bottom. */
function scrollIntoDialog(field: HTMLElement): void {
  field.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const body = field.closest<HTMLElement>('.dialog__body');
  if (!body) return;
  const scroller = scrollerOf(field, body);
  for (const actions of Array.from(body.querySelectorAll<HTMLElement>(STICKY_ACTIONS))) {
    if (actions.contains(field) || getComputedStyle(actions).position !== 'sticky') continue;
    const box = actions.getBoundingClientRect();
    if (box.height === 0) continue;
    const hidden = field.getBoundingClientRect().bottom - box.top;
    if (hidden > 0 && field.getBoundingClientRect().top < box.bottom) scroller.scrollTop += Math.ceil(hidden) + 8;
  }
}

/** Key rows of each layout outside the phone layout: the function row and five, or four and the wide row. */
const ROWS = { alpha: 6, numeric: 5 } as const;

/** Whether the page is used by finger (the display profile's mark, or a coarse pointer). */
function touchScreen(): boolean {
  const touch = document.documentElement.getAttribute('data-touch');
  return touch === 'primary' || touch === 'available' || (typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches);
}

/** The height of a key on touch: the page's touch size (`--tt` of the display profile). */
const touchSize = () => keyTouchSize(parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')));

const covers = (panel: DOMRect, field: DOMRect) => field.bottom > panel.top && field.top < panel.bottom && field.right > panel.left && field.left < panel.right;

/** The keyboard panel, shown while the keyboard is open. */
export default function KeyboardPanel() {
  const s = useKeyboardState();
  const win = useWindowSize();
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [userAt, setUserAt] = useState<Point | null>(() => readStoredPoint(POSITION_KEY));
  const [autoAt, setAutoAt] = useState<{ top: number | null; left: number | null } | null>(null);
  const drag = useRef<PanelDrag | null>(null);

  const phone = usesPhoneLayout(win.width, win.height);
  const numeric = s.layout === 'numeric';
  const scale = s.scale ?? defaultKeyboardScale(win.width, win.height);

  useLayoutEffect(() => {
    const el = ref.current!;
    const measure = () =>
      setSize((prev) =>
        prev.width === el.offsetWidth && prev.height === el.offsetHeight ? prev : { width: el.offsetWidth, height: el.offsetHeight },
      );
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);

  // On touch the keys are as high as the touch size where the keyboard's room
  // allows: the rows share the room less the bar, paddings and gaps, which are
  // measured (the number pad's bar may take two lines).
  useLayoutEffect(() => {
    const el = ref.current!;
    let row = '';
    if (!phone && touchScreen()) {
      const grids = Array.from(el.querySelectorAll<HTMLElement>('.vkb__grid'));
      // scrollHeight: the whole panel also when the window caps it and it scrolls.
      const chrome = el.scrollHeight + el.offsetHeight - el.clientHeight - grids.reduce((sum, g) => sum + g.offsetHeight, 0);
      const gap = parseFloat(getComputedStyle(el).paddingTop) / 2 || 0;
      row = `${touchKeyRow(keyboardRoom(win.height, scale), chrome, ROWS[s.layout], touchSize(), gap)}px`;
    }
    if (el.style.getPropertyValue('--vkb-touch-row') !== row) {
      if (row) el.style.setProperty('--vkb-touch-row', row);
      else el.style.removeProperty('--vkb-touch-row');
    }
  });

  // Beside the field and clear of the parts marked to stay reachable (the
  // order panel; "main" marks what is kept when nothing else can be),
  // unless the user placed the panel.
  useLayoutEffect(() => {
    const el = ref.current!;
    el.style.removeProperty('--vkb-room-w');
    delete el.dataset.narrowed;
    if (phone || userAt) return;
    const field = keyboardPage.target;
    if (!field?.isConnected) return;
    const rect = field.getBoundingClientRect();
    if (rect.width <= 0) return;
    const inDialog = field.closest('.dialog-backdrop') !== null;
    const keep = Array.from(document.querySelectorAll('[data-vkb-keep]'), (k) => {
      const { top, bottom, left, right } = k.getBoundingClientRect();
      return { top, bottom, left, right, main: k.getAttribute('data-vkb-keep') === 'main' };
    });
    const place = placePanel(rect, keep, el.offsetWidth, el.offsetHeight, window.innerWidth, window.innerHeight, inDialog);
    if (place.width !== undefined) {
      el.style.setProperty('--vkb-room-w', `${Math.floor(place.width)}px`);
      el.dataset.narrowed = '';
    }
    setAutoAt(place.top === null && place.left === null ? null : { top: place.top, left: place.left });
    // Chosen again only when the field, its layout, the panel's kind or the window changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.seq, s.layout, phone, win.width, win.height]);

  // Room for dialogs: after every drawing.
  useLayoutEffect(() => {
    scheduleKeyboardInsets(() => (ref.current?.isConnected ? ref.current.getBoundingClientRect() : null));
  });
  useEffect(() => () => clearKeyboardInsets(), []);

  // A field in a dialog is brought into view once the dialog has moved above the
  // panel; a field on a page that the panel covers (the phone layout spans the
  // window's bottom) is scrolled clear of it, into the room the page leaves.
  useEffect(() => {
    const field = keyboardPage.target;
    if (!field) return;
    const inDialog = field.closest('.dialog-backdrop') !== null;
    let frame = 0;
    const bring = () => {
      // On the next frame, after the dialog has fitted itself to the new band.
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        if (!field.isConnected) return;
        if (inDialog) scrollIntoDialog(field);
        else if (ref.current && covers(ref.current.getBoundingClientRect(), field.getBoundingClientRect())) field.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      });
    };
    let timer = setTimeout(bring, insetsTakeEffectAt() + SCROLL_AFTER_INSETS_MS - Date.now());
    // Insets placed again later (the panel moved or was measured anew on a slow machine) move the band again.
    const stop = onInsetsApplied(() => {
      clearTimeout(timer);
      timer = setTimeout(bring, SCROLL_AFTER_INSETS_MS);
    });
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(frame);
      stop();
    };
  }, [s.seq]);

  useEffect(() => {
    const timer = setInterval(() => {
      if (!keyboardPage.target?.isConnected && !focusedField()) closeKeyboard();
    }, WATCH_MS);
    return () => clearInterval(timer);
  }, []);

  let style: CSSProperties = { '--vkb-scale': scale } as CSSProperties;
  if (!phone && userAt) {
    const p = clampPoint(userAt, size.width, size.height, win.width, win.height);
    style = { ...style, left: p.x, top: p.y, bottom: 'auto', transform: 'none' };
  } else if (!phone && autoAt !== null) {
    if (autoAt.left !== null) style = { ...style, left: autoAt.left, transform: 'none' };
    if (autoAt.top !== null) style = { ...style, top: autoAt.top, bottom: 'auto' };
  }

  const onBarDown = (event: PointerEvent<HTMLDivElement>) => {
    if (phone || (event.target as Element).closest('button')) return;
    const rect = ref.current!.getBoundingClientRect();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { id: event.pointerId, grabX: event.clientX - rect.left, grabY: event.clientY - rect.top, at: null };
  };
  const onBarMove = (event: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d || d.id !== event.pointerId) return;
    d.at = clampPoint({ x: event.clientX - d.grabX, y: event.clientY - d.grabY }, size.width, size.height, window.innerWidth, window.innerHeight);
    setUserAt(d.at);
  };
  const onBarEnd = (event: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d || d.id !== event.pointerId) return;
    drag.current = null;
    if (d.at) storePoint(POSITION_KEY, d.at);
  };

  const classes = ['vkb', `vkb--${s.layout}`, phone ? 'vkb--phone' : '', userAt && !phone ? 'vkb--placed' : ''];
  const lettersOnPhone = phone && !numeric;
  return (
    <div
      ref={ref}
      data-vkb=""
      role="dialog"
      aria-label="On-screen keyboard"
      className={classes.filter(Boolean).join(' ')}
      style={style}
      // The field keeps the focus and its caret whatever is pressed here.
      onPointerDown={(e) => e.preventDefault()}
      onMouseDown={(e) => e.preventDefault()}
      onClickCapture={(e) => {
        // The tap on a field that opened the panel may end on a key that appeared under the finger.
        if (e.detail > 0 && keyboardPage.lastPressInKeyboardAt < keyboardPage.lastPressOutsideAt) {
          e.preventDefault();
          e.stopPropagation();
        }
      }}
    >
      <div className="vkb__bar" onPointerDown={onBarDown} onPointerMove={onBarMove} onPointerUp={onBarEnd} onPointerCancel={onBarEnd}>
        {!phone && <GripHorizontal className="vkb__grip" aria-hidden="true" />}
        <span className="vkb__title">Keyboard</span>
        <span className="vkb__bar-buttons">
          <button type="button" tabIndex={-1} aria-label="Smaller keyboard" title="Smaller keyboard" disabled={scale <= 0.5} onClick={() => stepKeyboardSize(-1)}>
            A−
          </button>
          <button type="button" tabIndex={-1} aria-label="Bigger keyboard" title="Bigger keyboard" disabled={scale >= 1.3} onClick={() => stepKeyboardSize(1)}>
            A+
          </button>
          {!lettersOnPhone && (
            <button
              type="button"
              tabIndex={-1}
              aria-label={numeric ? 'Show letters' : 'Show numbers'}
              onClick={() => setKeyboardLayout(numeric ? 'alpha' : 'numeric')}
            >
              {numeric ? 'ABC' : '123'}
            </button>
          )}
          {phone && (
            <button
              type="button"
              tabIndex={-1}
              aria-label="Use the phone's own keyboard"
              title="Use the phone's own keyboard"
              onClick={() => setKeyboardEnabled(false)}
            >
              <Keyboard aria-hidden="true" />
            </button>
          )}
          <button type="button" tabIndex={-1} aria-label="Close keyboard" onClick={closeKeyboard}>
            <X aria-hidden="true" />
          </button>
        </span>
      </div>
      {numeric ? <NumericPad /> : phone ? <PhoneKeyboard key={s.seq} /> : <FullKeyboard narrow={size.width > 0 && size.width <= NARROW_PX} />}
    </div>
  );
}
