import { useEffect, useState } from 'react';

export interface WindowSize {
  width: number;
  height: number;
}

const current = (): WindowSize => ({ width: window.innerWidth, height: window.innerHeight });

export function useWindowSize(): WindowSize {
  const [size, setSize] = useState(current);
  useEffect(() => {
    const onResize = () => setSize((prev) => {
      const next = current();
      return next.width === prev.width && next.height === prev.height ? prev : next;
    });
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return size;
}

/** Runs `fn` on the next animation frame after every resize and every change of the page's element tree. */
export function useLayoutWatch(fn: () => void, deps: readonly unknown[]): void {
  useEffect(() => {
    let frame = 0;
    const run = () => {
      frame = 0;
      fn();
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(run);
    };
    run();
    const tree = new MutationObserver(schedule);
    tree.observe(document.body, { childList: true, subtree: true });
    // Cashier Control marks itself on the root element.
    tree.observe(document.documentElement, { attributes: true, attributeFilter: ['data-cashier-control'] });
    window.addEventListener('resize', schedule);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      tree.disconnect();
      window.removeEventListener('resize', schedule);
    };
    // The caller names what fn depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
}
