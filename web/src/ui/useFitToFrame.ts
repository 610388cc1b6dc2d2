import { useLayoutEffect, useRef, type RefObject } from 'react';

/** Scales a full-page content down uniformly until it fits its frame (at most to half). */
export function fitToFrame(frame: HTMLElement, content: HTMLElement, last: { scale: number; mode: string }): void {
  content.style.setProperty('--fit', '1');
  content.style.setProperty('--fit-mb', '0px');
  const style = getComputedStyle(frame);
  const availW = frame.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  const availH = frame.clientHeight - (parseFloat(style.paddingTop) || 0) - (parseFloat(style.paddingBottom) || 0);
  const needW = Math.max(content.offsetWidth, content.scrollWidth);
  const needH = Math.max(content.offsetHeight, content.scrollHeight);

  let scale = 1;
  if (availW > 0 && availH > 0 && needW > 0 && needH > 0) {
    scale = Math.min(1, availH / needH, availW / needW);
    if (scale >= 0.995) scale = 1;
  }
  let mode = scale < 1 ? 'scaled' : '';
  if (scale < 0.5) {
    scale = 0.5;
    mode = 'floor';
  }
  const apply = () => {
    if (scale < 1) {
      content.style.setProperty('--fit', String(scale));
      content.style.setProperty('--fit-mb', `${-Math.round(needH * (1 - scale))}px`);
    }
  };
  if (Math.abs(scale - last.scale) < 0.002 && mode === last.mode) {
    apply();
    return;
  }
  last.scale = scale;
  last.mode = mode;
  if (mode) frame.setAttribute('data-fit', mode);
  else frame.removeAttribute('data-fit');
  apply();
}

export function useFitToFrame(frameRef: RefObject<HTMLElement | null>, contentRef: RefObject<HTMLElement | null>) {
  const last = useRef({ scale: 1, mode: '' });
  useLayoutEffect(() => {
    const frame = frameRef.current;
    const content = contentRef.current;
    if (!frame || !content) return;
    const run = () => fitToFrame(frame, content, last.current);
    run();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(run);
    observer.observe(frame);
    observer.observe(content);
    return () => observer.disconnect();
  }, [frameRef, contentRef]);
}
