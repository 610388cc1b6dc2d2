import { ChevronDown, ChevronUp, CircleAlert } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLayoutWatch } from '../keyboard/useWindowSize';
import { OutOfViewButtons, showWhole, useOutOfView } from '../ui/OutOfView';
import { makeSignal } from '../ui/signal';
import { focusAfter, launcherRoom, lineParts } from './noticeRoom';
import './noticeDock.css';

export interface DockNotice {
  key: string;
  /** One line for the folded bar that still names the amount. */
  short: string;
  /** The notice in full. */
  node: ReactNode;
}

// The place a screen gives the dock in its layout (one at a time).
let slot: HTMLElement | null = null;
const slotChanged = makeSignal();

/**
 * Where a screen makes room for the station's notices: a band of its layout
 * that the dock fills, so the screen gives way to it and nothing of the
 * screen lies under it. Empty without notices.
 */
export function NoticeSlot({ className }: { className?: string }) {
  const ref = useCallback((el: HTMLDivElement | null) => {
    if (el) slot = el;
    else if (slot && !slot.isConnected) slot = null;
    slotChanged.changed();
  }, []);
  return <div ref={ref} className={`notice-slot${className ? ` ${className}` : ''}`} />;
}

const useSlot = () => useSyncExternalStore(slotChanged.subscribe, () => (slot?.isConnected ? slot : null));

/** A folded line: the words give way, each amount stays whole. */
function FoldedLine({ text }: { text: string }) {
  return (
    <span className="notice-dock__line" title={text}>
      {lineParts(text).map((part, i) =>
        part.amount ? (
          <span key={i} className="notice-dock__amount">
            {part.text}
          </span>
        ) : (
          <span key={i} className="notice-dock__words">
            {part.text}
          </span>
        ),
      )}
    </span>
  );
}

/** What a focus can go to inside a notice. */
const CONTROLS = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href]';
const controlIn = (el: Element | undefined) => el?.querySelector<HTMLElement>(CONTROLS) ?? null;

/** The screen's main place, for a focus whose dock went. */
function focusMain(): void {
  const main = document.querySelector<HTMLElement>('main');
  if (!main) return;
  if (!main.hasAttribute('tabindex')) main.tabIndex = -1;
  main.focus({ preventScroll: true });
}

const lostFocus = () => document.activeElement === null || document.activeElement === document.body;

/**
 * Keeps the focus on a control when the one it was on goes with its notice
 * (Seen, OK, Returned) or with what the notice shows: the notice now at its
 * place, else the nearest other notice with a control, else the fold button;
 * folded, the bar; opened again, or a button that counted notices out of
 * view gone, the dock's own buttons; when the dock itself goes, the screen's
 * main place. A focus the person moved away is left where they put it.
 */
function useFocusKept(dock: HTMLElement | null, list: HTMLElement | null, fold: () => HTMLElement | null) {
  useEffect(() => {
    if (!dock) return;
    // The place in the list of the notice the focus is in (-1: the dock's own buttons), while it is in the dock.
    let inside: number | null = null;
    const placeOf = (el: Element) => {
      const notice = el.closest('.notice-dock__notice');
      return notice && list ? Array.prototype.indexOf.call(list.children, notice) : -1;
    };
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target as Element | null;
      inside = target && dock.contains(target) ? placeOf(target) : null;
    };
    const onFocusOut = (event: FocusEvent) => {
      const target = event.target as Element;
      // Gone with its notice: kept, to be put back. Still there: the person moved the focus away.
      queueMicrotask(() => {
        if (target.isConnected && !dock.contains(document.activeElement)) inside = null;
      });
    };
    const putBack = () => {
      if (inside === null || !lostFocus()) return;
      // Folded: the bar that opens it again.
      const bar = dock.querySelector<HTMLElement>('.notice-dock__bar');
      if (bar) return bar.focus();
      const notices = list ? Array.from(list.children) : [];
      const at = inside < 0 ? -1 : focusAfter(inside, notices.map((n) => controlIn(n) !== null));
      if (at >= 0) return controlIn(notices[at])?.focus();
      // One of the dock's own buttons went (no notice left out of view): the other one, else the fold button; the list stays as scrolled.
      (dock.querySelector<HTMLElement>('.out-of-view') ?? fold())?.focus({ preventScroll: true });
    };
    document.addEventListener('focusin', onFocusIn);
    dock.addEventListener('focusout', onFocusOut);
    const changes = new MutationObserver(putBack);
    changes.observe(dock, { childList: true, subtree: true });
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      dock.removeEventListener('focusout', onFocusOut);
      changes.disconnect();
      // The dock went with the focus in it (its last notice seen).
      if (inside !== null) setTimeout(() => lostFocus() && focusMain(), 0);
    };
  }, [dock, list, fold]);
}

/**
 * Notices the cashier must see whatever screen of Cashier Control is open,
 * under the dialogs. In the place its screen gives it (`NoticeSlot`) it takes
 * a band of the layout of its own, at most 30 % of the window's height; the
 * notices that do not fit scroll, and buttons beside them say how many lie
 * above or below and bring the next one into view. Without a place (a page
 * of a single screen) it floats in a corner. It folds to one line that still
 * names each amount; a notice it has not shown yet opens it again.
 */
export function NoticeDock({ label, notices }: { label: string; notices: readonly DockNotice[] }) {
  const ref = useRef<HTMLElement>(null);
  const [dockEl, setDockEl] = useState<HTMLElement | null>(null);
  const [list, setList] = useState<HTMLDivElement | null>(null);
  const foldRef = useRef<HTMLButtonElement>(null);
  const place = useSlot();
  const keys = notices.map((n) => n.key);
  // The notices there were when the cashier folded the dock; another one opens it.
  const [foldedOver, setFoldedOver] = useState<readonly string[] | null>(null);
  if (foldedOver && foldedOver.some((k) => !keys.includes(k))) setFoldedOver(foldedOver.filter((k) => keys.includes(k)));
  const folded = foldedOver !== null && keys.every((k) => foldedOver.includes(k));
  const setDock = useCallback((el: HTMLElement | null) => {
    ref.current = el;
    setDockEl(el);
  }, []);
  const fold = useCallback(() => foldRef.current, []);
  useFocusKept(dockEl, list, fold);
  const hidden = useOutOfView(list, place !== null && !folded);

  // The band and the panels that give way to it are told by the dock, not by matching what their children hold.
  const any = notices.length > 0;
  useLayoutEffect(() => {
    if (!place || !any) return;
    const root = document.documentElement;
    place.setAttribute('data-dock', '');
    root.setAttribute('data-notice-dock', 'placed');
    return () => {
      place.removeAttribute('data-dock');
      root.removeAttribute('data-notice-dock');
    };
  }, [place, any]);

  // The keyboard's launcher floats over every screen: the dock's ends make way for it.
  useLayoutWatch(() => {
    const dock = ref.current;
    if (!dock) return;
    // Measured without the room it keeps now, so the room never feeds on itself. The list is
    // laid out wider meanwhile, and an engine clamps its scroll to that shorter list (WebKit
    // keeps it so): where the person scrolled it is put back.
    const notices = dock.querySelector<HTMLElement>('.notice-dock__list');
    const scrolled = notices?.scrollTop ?? 0;
    const launcher = document.querySelector('.vkb-launcher')?.getBoundingClientRect() ?? null;
    if (launcher) {
      dock.style.setProperty('--dock-room-left', '0px');
      dock.style.setProperty('--dock-room-right', '0px');
    }
    const room = launcherRoom(dock.getBoundingClientRect(), launcher);
    dock.style.setProperty('--dock-room-left', `${room.left}px`);
    dock.style.setProperty('--dock-room-right', `${room.right}px`);
    if (notices && notices.scrollTop !== scrolled) notices.scrollTop = scrolled;
    // A folded line is never narrower than its amounts: only its words give way.
    for (const line of Array.from(dock.querySelectorAll<HTMLElement>('.notice-dock__line'))) {
      const amounts = Array.from(line.querySelectorAll<HTMLElement>('.notice-dock__amount')).reduce((sum, a) => sum + a.getBoundingClientRect().width, 0);
      line.style.minWidth = `${Math.ceil(amounts + parseFloat(getComputedStyle(line).paddingLeft))}px`;
    }
  }, [folded, place, notices.map((n) => n.short).join('\n')]);

  const dock = (
    <aside
      ref={setDock}
      className={`notice-dock${place ? ' notice-dock--placed' : ' notice-dock--float'}${folded ? ' notice-dock--folded' : ''}`}
      aria-label={label}
    >
      {folded && (
        <button type="button" className="notice-dock__bar" aria-expanded="false" title="Open" onClick={() => setFoldedOver(null)}>
          <CircleAlert size={18} aria-hidden="true" />
          <span className="notice-dock__lines">
            {notices.map((n) => (
              <FoldedLine key={n.key} text={n.short} />
            ))}
          </span>
          <ChevronUp className="notice-dock__open" size={18} aria-hidden="true" />
        </button>
      )}
      {/* Kept while folded: a notice keeps what it was doing. */}
      <div ref={setList} className="notice-dock__list" hidden={folded}>
        {notices.map((n) => (
          <div key={n.key} className="notice-dock__notice">
            {n.node}
          </div>
        ))}
      </div>
      {!folded && (
        <div className="notice-dock__end">
          <button
            ref={foldRef}
            type="button"
            className="notice-dock__fold secondary"
            aria-expanded="true"
            aria-label="Fold to a bar"
            title="Fold to a bar"
            onClick={() => setFoldedOver(keys)}
          >
            <ChevronDown size={18} aria-hidden="true" />
          </button>
          <OutOfViewButtons hidden={hidden} what={['notice', 'notices']} onShow={(i) => list && showWhole(list, list.children[i])} />
        </div>
      )}
    </aside>
  );
  return place ? createPortal(dock, place) : dock;
}
