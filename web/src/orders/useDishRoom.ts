import { useLayoutEffect, useRef } from 'react';

/**
 * The order card's room for its first four dishes, measured: a dish with an
 * option line, a note or a name on two lines is taller than the plain row the
 * card's height counts with. Set as `--dish-room` on the card (none without
 * dishes); measured after every drawing and whenever the card's width changes.
 */
export function useDishRoom() {
  const card = useRef<HTMLDivElement>(null);

  const measure = () => {
    const el = card.current;
    if (!el) return;
    const list = el.querySelector<HTMLElement>('.dish-list');
    const rows = list?.children;
    const last = rows && rows.length > 0 ? rows[Math.min(4, rows.length) - 1] : null;
    if (!list || !last) {
      el.style.removeProperty('--dish-room');
      return;
    }
    // From the card's top to the fourth row's foot, as if the list were not scrolled.
    const body = list.parentElement!;
    const top = el.getBoundingClientRect().top;
    const listTop = list.getBoundingClientRect().top;
    const room = listTop + body.scrollTop - top + (last.getBoundingClientRect().bottom - listTop) + el.clientTop;
    el.style.setProperty('--dish-room', `${Math.ceil(room)}px`);
  };

  useLayoutEffect(measure);

  useLayoutEffect(() => {
    const el = card.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let width = -1;
    const observer = new ResizeObserver(([entry]) => {
      if (entry.contentRect.width === width) return;
      width = entry.contentRect.width;
      measure();
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  return card;
}
