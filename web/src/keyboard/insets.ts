import { getKeyboardState, keyboardPage } from './state';

/** Insets wait this long after a press, so nothing moves under a finger that is still tapping. */
export const INSETS_DELAY_MS = 450;

export interface PanelRect {
  top: number;
  bottom: number;
}

let pending: ReturnType<typeof setTimeout> | null = null;
const appliedListeners = new Set<() => void>();

/** Called each time the insets take effect: the room a dialog fits in may have moved. */
export function onInsetsApplied(listener: () => void): () => void {
  appliedListeners.add(listener);
  return () => {
    appliedListeners.delete(listener);
  };
}

/** When insets scheduled now would take effect (ms since epoch). */
export function insetsTakeEffectAt(now = Date.now()): number {
  return Math.max(now, keyboardPage.lastPressAt + INSETS_DELAY_MS);
}

export function clearKeyboardInsets(root: HTMLElement = document.documentElement): void {
  if (pending !== null) clearTimeout(pending);
  pending = null;
  root.removeAttribute('data-vk-open');
  root.style.removeProperty('--vk-inset-top');
  root.style.removeProperty('--vk-inset-bottom');
}

/** Reserves the room the panel takes at the top or the bottom of the window. */
export function applyKeyboardInsets(rect: PanelRect, root: HTMLElement = document.documentElement): void {
  if (!getKeyboardState().open) {
    clearKeyboardInsets(root);
    return;
  }
  const height = window.innerHeight;
  const above = Math.max(0, rect.top);
  const below = Math.max(0, height - rect.bottom);
  if (above >= below) {
    root.style.setProperty('--vk-inset-top', '0px');
    root.style.setProperty('--vk-inset-bottom', `${Math.round(height - rect.top)}px`);
  } else {
    root.style.setProperty('--vk-inset-top', `${Math.round(rect.bottom)}px`);
    root.style.setProperty('--vk-inset-bottom', '0px');
  }
  root.setAttribute('data-vk-open', '');
  for (const listener of appliedListeners) listener();
}

/** Applies the insets once the press delay is over; a newer call replaces a pending one. */
export function scheduleKeyboardInsets(measure: () => PanelRect | null): void {
  if (pending !== null) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    const rect = measure();
    if (rect) applyKeyboardInsets(rect);
    else clearKeyboardInsets();
  }, insetsTakeEffectAt() - Date.now());
}
