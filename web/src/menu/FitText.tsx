import { useLayoutEffect, useRef } from 'react';

interface Fitter {
  el: HTMLElement;
  min: number;
  width: number | null;
}

// All labels are fitted together: one microtask per batch, one resize observer for all.
const fitters = new Map<HTMLElement, Fitter>();
const pending = new Set<Fitter>();
let scheduled = false;
let observer: ResizeObserver | null = null;
const DEFAULT_SIZE = 14;
const MAX_ROUNDS = 60;

const overflows = (el: HTMLElement) => el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth;

function fontSize(el: HTMLElement): number {
  const size = parseFloat(getComputedStyle(el).fontSize);
  return Number.isFinite(size) && size > 0 ? size : DEFAULT_SIZE;
}

function refit() {
  scheduled = false;
  const batch = [...pending].filter((f) => f.el.isConnected);
  pending.clear();
  for (const f of batch) f.el.style.removeProperty('font-size');
  const sizes = new Map(batch.map((f) => [f, fontSize(f.el)]));
  let kept = batch.filter((f) => sizes.get(f)! > f.min && overflows(f.el));
  for (let round = 0; round < MAX_ROUNDS && kept.length > 0; round += 1) {
    for (const f of kept) {
      const size = sizes.get(f)!;
      let next = size - 0.5;
      const { scrollWidth, clientWidth } = f.el;
      if (scrollWidth > clientWidth && scrollWidth > 0) next = Math.min(next, Math.floor(((size * clientWidth) / scrollWidth) * 2) / 2);
      next = Math.max(f.min, next);
      sizes.set(f, next);
      f.el.style.fontSize = `${next}px`;
    }
    kept = kept.filter((f) => sizes.get(f)! > f.min && overflows(f.el));
  }
}

function schedule(f: Fitter) {
  pending.add(f);
  if (scheduled) return;
  scheduled = true;
  queueMicrotask(refit);
}

function watch(f: Fitter) {
  if (typeof ResizeObserver === 'undefined') return;
  observer ??= new ResizeObserver((entries) => {
    for (const entry of entries) {
      const fitter = fitters.get(entry.target as HTMLElement);
      if (!fitter) continue;
      const width = entry.contentRect.width;
      if (fitter.width === null) fitter.width = width;
      else if (Math.abs(width - fitter.width) >= 1) {
        fitter.width = width;
        schedule(fitter);
      }
    }
  });
  observer.observe(f.el);
}

function forget(el: HTMLElement) {
  const f = fitters.get(el);
  if (!f) return;
  fitters.delete(el);
  pending.delete(f);
  observer?.unobserve(el);
  if (fitters.size === 0) {
    observer?.disconnect();
    observer = null;
  }
}

/** A label whose font shrinks until its text fits, down to `min` pixels; beyond that it is cut. */
export function FitText({ text, className, min = 9 }: { text: string; className?: string; min?: number }) {
  const ref = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const el = ref.current!;
    const f: Fitter = { el, min, width: null };
    fitters.set(el, f);
    schedule(f);
    watch(f);
    if (document.fonts && document.fonts.status !== 'loaded') void document.fonts.ready.then(() => fitters.get(el) && schedule(f));
    return () => forget(el);
  }, [text, min]);
  return (
    <span ref={ref} className={className ? `fit-text ${className}` : 'fit-text'}>
      {text}
    </span>
  );
}
