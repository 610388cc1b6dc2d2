import { useSyncExternalStore } from 'react';

export type KeyboardLayout = 'alpha' | 'numeric';

/** The page-wide state of the on-screen keyboard; every change replaces the record. */
export interface KeyboardState {
  open: boolean;
  enabled: boolean;
  layout: KeyboardLayout;
  shift: boolean;
  caps: boolean;
  ctrl: boolean;
  alt: boolean;
  seq: number;
  scale: number | null;
}

export type KeyboardChoice = 'on' | 'off' | null;

export const ENABLED_KEY = 'tavolen.keyboard.enabled';
export const SIZE_KEY = 'tavolen.keyboard.size';
export const KEYBOARD_SIZES = [0.5, 0.6, 0.75, 0.9, 1, 1.15, 1.3] as const;

export function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A refused storage only means the choice is not kept.
  }
}

export function parseStoredSize(raw: string | null): number | null {
  if (raw === null || raw.trim() === '') return null;
  const size = Number(raw);
  return (KEYBOARD_SIZES as readonly number[]).includes(size) ? size : null;
}

export function parseStoredChoice(raw: string | null): KeyboardChoice {
  return raw === 'on' || raw === 'off' ? raw : null;
}

/** Page-wide data beside the state record; none of it redraws anything. */
export const keyboardPage = {
  target: null as HTMLInputElement | HTMLTextAreaElement | null,
  choice: null as KeyboardChoice,
  touchSeen: false,
  /** Last pointer press outside the keyboard, or click anywhere (ms since epoch). */
  lastPressAt: Number.NEGATIVE_INFINITY,
  /** Last pointer press outside the keyboard alone. */
  lastPressOutsideAt: Number.NEGATIVE_INFINITY,
  lastPressInKeyboardAt: Number.NEGATIVE_INFINITY,
  lastPressByTouch: false,
};

let state: KeyboardState = {
  open: false,
  enabled: false,
  layout: 'alpha',
  shift: false,
  caps: false,
  ctrl: false,
  alt: false,
  seq: 0,
  scale: parseStoredSize(readStorage(SIZE_KEY)),
};

type Listener = (next: KeyboardState, previous: KeyboardState) => void;
const listeners = new Set<Listener>();

export function getKeyboardState(): KeyboardState {
  return state;
}

export function updateKeyboardState(change: Partial<KeyboardState> | ((s: KeyboardState) => Partial<KeyboardState>)): void {
  const previous = state;
  const patch = typeof change === 'function' ? change(previous) : change;
  const next = { ...previous, ...patch };
  if ((Object.keys(next) as (keyof KeyboardState)[]).every((k) => next[k] === previous[k])) return;
  state = next;
  for (const listener of [...listeners]) listener(next, previous);
}

export function subscribeKeyboard(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const subscribeForReact = (redraw: () => void) => subscribeKeyboard(redraw);

export function useKeyboardState(): KeyboardState {
  return useSyncExternalStore(subscribeForReact, getKeyboardState);
}

/** The size used while none is stored, for a window of this size. */
export function defaultKeyboardScale(width = window.innerWidth, height = window.innerHeight): number {
  if (width < 900 || height < 600) return 1;
  if (height < 800) return 0.75;
  if (height < 1000) return 0.9;
  return 1;
}

export function keyboardScaleInUse(s: KeyboardState = state): number {
  return s.scale ?? defaultKeyboardScale();
}

/** The size one step from `current`, starting from the nearest entry (the smaller on a tie). */
export function steppedSize(current: number, direction: -1 | 1): number {
  let nearest = 0;
  KEYBOARD_SIZES.forEach((size, i) => {
    // Differences within rounding error are a tie, which the smaller entry (first) wins.
    if (Math.abs(size - current) < Math.abs(KEYBOARD_SIZES[nearest] - current) - 1e-9) nearest = i;
  });
  const index = Math.min(KEYBOARD_SIZES.length - 1, Math.max(0, nearest + direction));
  return KEYBOARD_SIZES[index];
}

export function stepKeyboardSize(direction: -1 | 1): void {
  const size = steppedSize(keyboardScaleInUse(), direction);
  writeStorage(SIZE_KEY, String(size));
  updateKeyboardState({ scale: size });
}

export function setKeyboardLayout(layout: KeyboardLayout): void {
  updateKeyboardState({ layout, shift: false });
}

export const toggleShift = () => updateKeyboardState((s) => ({ shift: !s.shift }));
export const toggleCaps = () => updateKeyboardState((s) => ({ caps: !s.caps }));
export const toggleCtrl = () => updateKeyboardState((s) => ({ ctrl: !s.ctrl }));
export const toggleAlt = () => updateKeyboardState((s) => ({ alt: !s.alt }));
