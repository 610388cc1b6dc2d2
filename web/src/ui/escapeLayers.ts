import { useEffect, useLayoutEffect, useRef } from 'react';

/**
 * What is open over the page: lists, menus and pop-ups that Escape closes,
 * and dialogs, which take their own Escape while the focus is inside them.
 * The last opened is on top. Escape closes the top one only, wherever the
 * focus is, and goes no further; the close guard asks only while none is open.
 */
interface Layer {
  /** Closed by Escape; null for a dialog, which handles its own Escape. */
  close: (() => void) | null;
  /** While this holds, Escape is for what lies under the layer. */
  passes?: () => boolean;
}

const layers: Layer[] = [];

function onEscape(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || event.defaultPrevented) return;
  let top: Layer | undefined;
  for (let i = layers.length - 1; i >= 0 && !top; i--) if (!layers[i].passes?.()) top = layers[i];
  if (!top?.close) return;
  // Taken before anything under it (a dialog, the close guard, full screen) sees it.
  event.preventDefault();
  event.stopImmediatePropagation();
  top.close();
}

/** Whether a list, menu, pop-up or dialog is open. */
export const anyLayerOpen = (): boolean => layers.length > 0;

/** Adds a layer until the returned function removes it. */
export function addLayer(close: (() => void) | null, passes?: () => boolean): () => void {
  const layer: Layer = { close, passes };
  if (layers.length === 0) window.addEventListener('keydown', onEscape, true);
  layers.push(layer);
  return () => {
    const at = layers.indexOf(layer);
    if (at >= 0) layers.splice(at, 1);
    if (layers.length === 0) window.removeEventListener('keydown', onEscape, true);
  };
}

/**
 * Keeps a layer while `open` holds. `close` is what Escape does to it; leave
 * it out for a dialog, which closes by its own Escape while the focus is in it.
 * While `passes` holds, Escape goes to what lies under the layer.
 */
export function useLayer(open: boolean, close?: () => void, passes?: () => boolean): void {
  const closeRef = useRef(close);
  const passesRef = useRef(passes);
  useLayoutEffect(() => {
    closeRef.current = close;
    passesRef.current = passes;
  });
  const closes = close !== undefined;
  useEffect(() => {
    if (!open) return;
    return addLayer(closes ? () => closeRef.current?.() : null, () => passesRef.current?.() === true);
  }, [open, closes]);
}
