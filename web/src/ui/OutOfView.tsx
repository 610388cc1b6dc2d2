import { ArrowDown, ArrowUp } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { outOfView, scrollToShow, type OutOfView } from './outOfView';
import './outOfView.css';

const NONE_HIDDEN: OutOfView = { above: 0, below: 0, nextAbove: -1, nextBelow: -1 };

const viewOf = (list: HTMLElement) => {
  const top = list.getBoundingClientRect().top + list.clientTop;
  return { top, bottom: top + list.clientHeight };
};

/**
 * The items of a list that scrolls (`items`: its children unless said) that
 * lie outside its view, kept up to date as it scrolls, resizes or changes.
 */
export function useOutOfView(list: HTMLElement | null, active: boolean, items: (list: HTMLElement) => Element[] = (l) => Array.from(l.children)): OutOfView {
  const [hidden, setHidden] = useState(NONE_HIDDEN);
  useEffect(() => {
    if (!list || !active) return;
    const measure = () => {
      const next = outOfView(viewOf(list), items(list).map((n) => n.getBoundingClientRect()));
      setHidden((prev) => (prev.above === next.above && prev.below === next.below && prev.nextAbove === next.nextAbove && prev.nextBelow === next.nextBelow ? prev : next));
    };
    measure();
    const sizes = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    const watchAll = () => {
      sizes?.disconnect();
      sizes?.observe(list);
      for (const n of items(list)) sizes?.observe(n);
    };
    watchAll();
    const changes = new MutationObserver(() => {
      watchAll();
      measure();
    });
    changes.observe(list, { childList: true, subtree: true });
    list.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      sizes?.disconnect();
      changes.disconnect();
      list.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
    // `items` is read afresh at each measure; a caller's new function is the same choice.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [list, active]);
  return list && active ? hidden : NONE_HIDDEN;
}

/** Scrolls the list just so far that the item shows whole. */
export function showWhole(list: HTMLElement, item: Element | undefined): void {
  if (item) list.scrollTop += scrollToShow(viewOf(list), item.getBoundingClientRect());
}

const more = (count: number, what: [string, string]) => `${count} more ${count === 1 ? what[0] : what[1]}`;

/** The count button last pressed while it had the focus (a press from the keyboard), until the counts change. */
type Press = { owner: object; button: HTMLButtonElement; place: HTMLElement | null };
let lastPress: Press | null = null;
const notePress = (press: Press | null) => {
  lastPress = press;
};
const lostFocus = () => document.activeElement === null || document.activeElement === document.body;

/**
 * Buttons that say how many items of a list lie above and below its view
 * (an engine's own scroll bar may not show), each bringing the next one into view.
 * A press leaves the focus where it was (a field keeps what is typed next);
 * a button pressed from the keyboard that goes once nothing lies on its side
 * hands the focus to the other one, else to `onFocusGone`.
 */
export function OutOfViewButtons({
  hidden,
  what,
  onShow,
  onFocusGone,
}: {
  hidden: OutOfView;
  what: [string, string];
  onShow: (index: number) => void;
  onFocusGone?: () => void;
}) {
  const [self] = useState(() => ({}));
  const goneRef = useRef(onFocusGone);
  useLayoutEffect(() => {
    goneRef.current = onFocusGone;
  });
  useLayoutEffect(() => {
    const press = lastPress;
    if (press?.owner !== self) return;
    lastPress = null;
    if (press.button.isConnected || !lostFocus()) return;
    const other = press.place?.isConnected ? press.place.querySelector<HTMLElement>(':scope > .out-of-view') : null;
    if (other) other.focus({ preventScroll: true });
    else goneRef.current?.();
  }, [self, hidden.above, hidden.below]);
  useEffect(
    () => () => {
      // Gone with both buttons: once the page has settled.
      if (lastPress?.owner !== self) return;
      lastPress = null;
      setTimeout(() => lostFocus() && goneRef.current?.(), 0);
    },
    [self],
  );
  const press = (button: HTMLButtonElement, next: number) => {
    notePress(document.activeElement === button ? { owner: self, button, place: button.parentElement } : null);
    onShow(next);
  };
  const sides = [
    { side: 'above', count: hidden.above, next: hidden.nextAbove, Arrow: ArrowUp },
    { side: 'below', count: hidden.below, next: hidden.nextBelow, Arrow: ArrowDown },
  ] as const;
  return sides
    .filter(({ count }) => count > 0)
    .map(({ side, count, next, Arrow }) => (
      <button
        key={side}
        type="button"
        className={`out-of-view out-of-view--${side} secondary`}
        aria-label={`${more(count, what)} ${side}`}
        title={`${more(count, what)} ${side}: show the next`}
        // A mouse's or finger's press takes no focus: a field keeps it, and its keypad stays.
        onMouseDown={(event) => event.preventDefault()}
        onClick={(event) => press(event.currentTarget, next)}
      >
        <Arrow size={16} aria-hidden="true" />
        {count}
      </button>
    ));
}
