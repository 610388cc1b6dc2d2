import { ChevronDown, ChevronUp, CircleAlert } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { clearance } from '../keyboard/placement';
import { useLayoutWatch } from '../keyboard/useWindowSize';
import { dockCap } from './noticeRoom';
import './noticeDock.css';

export interface DockNotice {
  key: string;
  /** One line for the folded bar that still names the amount. */
  short: string;
  /** The notice in full. */
  node: ReactNode;
}

/** Marks a list whose end keeps room for the dock: its bottom padding takes `--notice-clear`. */
const NOTICE_CLEAR = 'data-notice-clear';

/**
 * Notices the cashier must see over any screen of Cashier Control, in one
 * corner under the dialogs. The lists that reach under it keep that much room
 * at their end, so whatever lies there can be scrolled out from under it, and
 * it never rises so high that such a list keeps less than a tile in view
 * above it (its notices scroll inside it then). It folds to a bar that still
 * names each amount; a notice it has not shown yet opens it again.
 */
export function NoticeDock({ label, notices }: { label: string; notices: readonly DockNotice[] }) {
  const ref = useRef<HTMLElement>(null);
  const keys = notices.map((n) => n.key);
  // The notices there were when the cashier folded the dock; another one opens it.
  const [foldedOver, setFoldedOver] = useState<readonly string[] | null>(null);
  if (foldedOver && foldedOver.some((k) => !keys.includes(k))) setFoldedOver(foldedOver.filter((k) => keys.includes(k)));
  const folded = foldedOver !== null && keys.every((k) => foldedOver.includes(k));

  const [size, setSize] = useState(0);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver !== 'function') return;
    const watch = new ResizeObserver(() => setSize(el.offsetHeight));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);
  useLayoutWatch(() => {
    const dock = ref.current;
    if (!dock) return;
    const lists = Array.from(document.querySelectorAll<HTMLElement>(`[${NOTICE_CLEAR}]`));
    const cap = dockCap(
      dock.getBoundingClientRect(),
      lists.map((el) => el.getBoundingClientRect()),
    );
    dock.style.setProperty('--notice-dock-cap', cap === null ? 'none' : `${cap}px`);
    const box = dock.getBoundingClientRect();
    for (const el of lists) {
      el.style.setProperty('--notice-clear', '0px');
      el.style.setProperty('--notice-clear', `${box.height > 0 ? clearance(el.getBoundingClientRect(), box) : 0}px`);
    }
  }, [size, folded]);
  // Gone: the lists take their room back.
  useEffect(() => () => document.querySelectorAll<HTMLElement>(`[${NOTICE_CLEAR}]`).forEach((el) => el.style.removeProperty('--notice-clear')), []);

  return (
    <aside ref={ref} className={`notice-dock${folded ? ' notice-dock--folded' : ''}`} aria-label={label}>
      {folded ? (
        <button type="button" className="notice-dock__bar" aria-expanded="false" title="Open" onClick={() => setFoldedOver(null)}>
          <CircleAlert size={18} aria-hidden="true" />
          <span className="notice-dock__lines">
            {notices.map((n) => (
              <span key={n.key} className="notice-dock__line" title={n.short}>
                {n.short}
              </span>
            ))}
          </span>
          <ChevronUp className="notice-dock__open" size={18} aria-hidden="true" />
        </button>
      ) : (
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
      {/* Kept while folded: a notice keeps what it was doing. */}
      <div className="notice-dock__list" hidden={folded}>
        {notices.map((n) => (
          <div key={n.key} className="notice-dock__notice">
            {n.node}
          </div>
        ))}
      </div>
    </aside>
  );
}
