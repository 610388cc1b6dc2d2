import { useCallback, useEffect, useRef, useState } from 'react';

const STEP = 24;

/**
 * Shows a long list 24 at a time: a sentinel after the shown part brings 24
 * more when it comes within 500 px of view. Without intersection observing
 * everything is shown.
 */
export function useIncremental<T>(list: T[]): { shown: T[]; sentinel: ((el: HTMLElement | null) => void) | null } {
  const observing = typeof IntersectionObserver !== 'undefined';
  const [count, setCount] = useState(STEP);
  const observer = useRef<IntersectionObserver | null>(null);

  // A new callback per step makes React observe the sentinel afresh, so one
  // still in range brings the next step too.
  const sentinel = useCallback((el: HTMLElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!el) return;
    observer.current = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setCount((n) => n + STEP);
      },
      { rootMargin: '500px' },
    );
    observer.current.observe(el);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [count]);

  useEffect(() => () => observer.current?.disconnect(), []);

  if (!observing || count >= list.length) return { shown: list, sentinel: null };
  return { shown: list.slice(0, count), sentinel };
}
