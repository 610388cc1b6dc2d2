import { useLayoutEffect, type RefObject } from 'react';

const MIN_SCALE = 0.9;

/** On touch a dialog is never shrunk: its controls keep a finger's size and a tall one scrolls. */
const onTouch = () => ['primary', 'available'].includes(document.documentElement.getAttribute('data-touch') ?? '');

function paddingY(el: HTMLElement): number {
  const style = getComputedStyle(el);
  return (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
}

/** Shrinks a dialog panel by at most a tenth so it fits (not on touch); beyond that the backdrop scrolls. */
export function fitDialog(backdrop: HTMLElement, panel: HTMLElement): void {
  const root = document.documentElement;
  if (root.hasAttribute('data-vk-open') || onTouch()) {
    panel.style.removeProperty('--dlg-fit');
    return;
  }
  const rendered = backdrop.getBoundingClientRect().height;
  const layout = backdrop.offsetHeight;
  const ratio = layout > 0 ? rendered / layout : 1;
  const available = rendered - paddingY(backdrop) * ratio;

  panel.style.setProperty('--dlg-fit', '1');
  panel.style.maxHeight = 'none';
  const natural = panel.getBoundingClientRect().height;
  panel.style.maxHeight = '';
  if (!(available > 0) || !(natural > 0)) {
    panel.style.removeProperty('--dlg-fit');
    return;
  }

  let scale = Math.min(1, Math.max(MIN_SCALE, available / natural));
  for (let i = 0; i < 3; i += 1) {
    panel.style.setProperty('--dlg-fit', String(scale));
    const measured = panel.getBoundingClientRect().height;
    if (measured <= available + 0.5 || scale <= MIN_SCALE) break;
    scale = Math.max(MIN_SCALE, (available / measured) * scale);
  }
  if (scale >= 0.995) panel.style.removeProperty('--dlg-fit');
  else panel.style.setProperty('--dlg-fit', scale.toFixed(3));
}

export function useDialogFit(backdropRef: RefObject<HTMLElement | null>, panelRef: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const backdrop = backdropRef.current;
    const panel = panelRef.current;
    if (!backdrop || !panel) return;
    let frame = 0;
    const run = () => fitDialog(backdrop, panel);
    const schedule = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        run();
      });
    };
    run();
    window.addEventListener('resize', schedule);
    const resize = typeof ResizeObserver === 'function' ? new ResizeObserver(schedule) : null;
    resize?.observe(backdrop);
    const content = new MutationObserver(schedule);
    content.observe(panel, { childList: true, subtree: true, characterData: true });
    const rootAttrs = new MutationObserver(schedule);
    rootAttrs.observe(document.documentElement, {
      attributes: true,
      attributeFilter: ['style', 'data-vk-open', 'data-size', 'data-touch'],
    });
    return () => {
      if (frame) cancelAnimationFrame(frame);
      window.removeEventListener('resize', schedule);
      resize?.disconnect();
      content.disconnect();
      rootAttrs.disconnect();
    };
  }, [backdropRef, panelRef]);
}
