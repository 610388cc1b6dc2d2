import { ChevronDown, ChevronUp, CircleAlert } from 'lucide-react';
import { useCallback, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLayoutWatch } from '../keyboard/useWindowSize';
import { makeSignal } from '../ui/signal';
import { launcherRoom, lineParts } from './noticeRoom';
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

/**
 * Notices the cashier must see whatever screen of Cashier Control is open,
 * under the dialogs. In the place its screen gives it (`NoticeSlot`) it takes
 * a band of the layout of its own; without one (a page of a single screen)
 * it floats in a corner. It folds to one line that still names each amount;
 * a notice it has not shown yet opens it again.
 */
export function NoticeDock({ label, notices }: { label: string; notices: readonly DockNotice[] }) {
  const ref = useRef<HTMLElement>(null);
  const place = useSlot();
  const keys = notices.map((n) => n.key);
  // The notices there were when the cashier folded the dock; another one opens it.
  const [foldedOver, setFoldedOver] = useState<readonly string[] | null>(null);
  if (foldedOver && foldedOver.some((k) => !keys.includes(k))) setFoldedOver(foldedOver.filter((k) => keys.includes(k)));
  const folded = foldedOver !== null && keys.every((k) => foldedOver.includes(k));

  // The keyboard's launcher floats over every screen: the dock's ends make way for it.
  useLayoutWatch(() => {
    const dock = ref.current;
    if (!dock) return;
    const launcher = document.querySelector('.vkb-launcher')?.getBoundingClientRect() ?? null;
    dock.style.setProperty('--dock-room-left', '0px');
    dock.style.setProperty('--dock-room-right', '0px');
    const room = launcherRoom(dock.getBoundingClientRect(), launcher);
    dock.style.setProperty('--dock-room-left', `${room.left}px`);
    dock.style.setProperty('--dock-room-right', `${room.right}px`);
    // A folded line is never narrower than its amounts: only its words give way.
    for (const line of Array.from(dock.querySelectorAll<HTMLElement>('.notice-dock__line'))) {
      const amounts = Array.from(line.querySelectorAll<HTMLElement>('.notice-dock__amount')).reduce((sum, a) => sum + a.getBoundingClientRect().width, 0);
      line.style.minWidth = `${Math.ceil(amounts + parseFloat(getComputedStyle(line).paddingLeft))}px`;
    }
  }, [folded, place, notices.map((n) => n.short).join('\n')]);

  const dock = (
    <aside
      ref={ref}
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
      <div className="notice-dock__list" hidden={folded}>
        {notices.map((n) => (
          <div key={n.key} className="notice-dock__notice">
            {n.node}
          </div>
        ))}
      </div>
      {!folded && (
        <button
          type="button"
          className="notice-dock__fold secondary"
          aria-expanded="true"
          aria-label="Fold to a bar"
          title="Fold to a bar"
          onClick={() => setFoldedOver(keys)}
        >
          <ChevronDown size={18} aria-hidden="true" />
        </button>
      )}
    </aside>
  );
  return place ? createPortal(dock, place) : dock;
}
