import { useCallback, useLayoutEffect, useRef } from 'react';

// A card's second line keeps its amount, order number and time whole. Names
// and words give way first; when even then the line does not fit (or a name
// would be left with less than a few letters), its last part moves to a line
// of its own. Whether it fits is measured: it depends on the texts and the
// card's width alike. One observer serves every card, and each round reads all
// its lines in one layout.

const WRAPPED = 'data-wrap';
/** The least a name keeps before the last part moves down, in the line's em. */
const GIVE_LEAST_EM = 3.5;

const widths = new WeakMap<Element, number>();
let observer: ResizeObserver | null = null;
const queued = new Set<HTMLElement>();

function tooNarrow(line: HTMLElement): boolean {
  // Boxes, not scroll widths: these are whole pixels, and a part cut by less than one is still cut.
  const edge = line.getBoundingClientRect().right + 0.01;
  const pieces = line.querySelectorAll<HTMLElement>('.tcard__amount, .tcard__meta > *');
  if (Array.from(pieces).some((piece) => piece.getBoundingClientRect().right > edge)) return true;
  const em = parseFloat(getComputedStyle(line).fontSize) || 12;
  for (const give of line.querySelectorAll<HTMLElement>('.tcard__meta-give')) {
    if (give.clientWidth + 0.5 < Math.min(give.scrollWidth, GIVE_LEAST_EM * em)) return true;
  }
  return false;
}

function fit(lines: readonly HTMLElement[]): void {
  const shown = lines.filter((line) => line.isConnected);
  // Writes, then reads, then writes: one layout for the whole round.
  for (const line of shown) line.removeAttribute(WRAPPED);
  const wrap = shown.filter((line) => line.clientWidth > 0 && tooNarrow(line));
  for (const line of wrap) line.setAttribute(WRAPPED, '');
}

function watch(line: HTMLElement): void {
  if (typeof ResizeObserver === 'undefined') return;
  observer ??= new ResizeObserver((entries) => {
    // Moving the last part down changes a line's height only: a round runs for new widths.
    const changed: HTMLElement[] = [];
    for (const entry of entries) {
      const width = entry.contentRect.width;
      if (widths.get(entry.target) === width) continue;
      widths.set(entry.target, width);
      changed.push(entry.target as HTMLElement);
    }
    fit(changed);
  });
  observer.observe(line);
}

function unwatch(line: HTMLElement): void {
  observer?.unobserve(line);
  widths.delete(line);
}

/** Measures the line again once the cards drawn now are all in the page. */
function refit(line: HTMLElement): void {
  if (queued.size === 0) {
    queueMicrotask(() => {
      const lines = [...queued];
      queued.clear();
      fit(lines);
    });
  }
  queued.add(line);
}

/** The ref of a card's second line, fitted whenever its width or `text` changes. */
export function useFittedLine(text: string) {
  const line = useRef<HTMLElement | null>(null);
  const attach = useCallback((el: HTMLElement | null) => {
    if (line.current) unwatch(line.current);
    line.current = el;
    if (el) watch(el);
  }, []);
  useLayoutEffect(() => {
    if (line.current) refit(line.current);
  }, [text]);
  return attach;
}
