import { readStorage, writeStorage } from './state';

export const POSITION_KEY = 'tavolen.keyboard.position';
export const ICON_KEY = 'tavolen.keyboard.icon';

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** A stored top-left corner; anything but an object of two finite numbers is no position. */
export function parseStoredPoint(raw: string | null): Point | null {
  if (raw === null) return null;
  try {
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null) return null;
    const { x, y } = value as Record<string, unknown>;
    return typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
  } catch {
    return null;
  }
}

export const readStoredPoint = (key: string) => parseStoredPoint(readStorage(key));
export const storePoint = (key: string, point: Point) => writeStorage(key, JSON.stringify({ x: point.x, y: point.y }));

/** Keeps an element of this size inside the window (at 0 when it is larger). */
export function clampPoint(point: Point, width: number, height: number, windowWidth: number, windowHeight: number): Point {
  return {
    x: Math.max(0, Math.min(point.x, windowWidth - width)),
    y: Math.max(0, Math.min(point.y, windowHeight - height)),
  };
}

/**
 * The automatic top of the panel for the field it types into, or null for
 * the bottom place: the bottom when the field stays visible above it (or lies
 * in a dialog, which moves out of the way by itself), else above the field,
 * else below it.
 */
export function autoPanelTop(field: Box, panelHeight: number, windowHeight: number, inDialog: boolean): number | null {
  if (inDialog || field.bottom + 8 <= windowHeight - 16 - panelHeight) return null;
  const above = field.top - panelHeight - 12;
  if (above >= 8) return above;
  const below = field.bottom + 12;
  if (below + panelHeight <= windowHeight - 8) return below;
  return null;
}

/**
 * For a field the bottom place would cover and that has no room above or
 * below: the top-left corner beside it (to its left, else its right), level
 * with it as far as the window allows; null when neither side has room.
 */
export function besidePanel(field: Box, width: number, height: number, windowWidth: number, windowHeight: number): Point | null {
  const y = Math.max(8, Math.min(field.top, windowHeight - 8 - height));
  const left = field.left - width - 12;
  if (left >= 8) return { x: left, y };
  const right = field.right + 12;
  if (right + width <= windowWidth - 8) return { x: right, y };
  return null;
}

/** Room kept between the panel and a part it must not cover. */
const KEEP_GAP = 8;
/** Room kept between the panel and the window's sides. */
const EDGE_GAP = 6;

export interface PanelPlace {
  /** Top of the panel; null for the bottom place. */
  top: number | null;
  /** Left of the panel; null when centred. */
  left: number | null;
  /** The width it is narrowed to, when the room beside the kept parts is narrower than the panel. */
  width?: number;
}

/** Bottom gap of the panel: 1.2 % of the smaller window side, 6 to 28 px. */
export const panelBottomGap = (windowWidth: number, windowHeight: number) => Math.min(28, Math.max(6, 0.012 * Math.min(windowWidth, windowHeight)));

/** The stretches of [from, to] that none of the spans cover. */
function freeStretches(spans: { left: number; right: number }[], from: number, to: number): { left: number; right: number }[] {
  const free: { left: number; right: number }[] = [];
  let at = from;
  for (const s of [...spans].sort((a, b) => a.left - b.left)) {
    if (s.left > at) free.push({ left: at, right: Math.min(s.left, to) });
    at = Math.max(at, s.right);
  }
  if (at < to) free.push({ left: at, right: to });
  return free.filter((f) => f.right > f.left);
}

/** A part of the page the panel keeps clear of while typing. */
export interface KeptBox extends Box {
  /** Kept clear even where nothing else can be: the order's main action. */
  main?: boolean;
}

/**
 * Sideways in the band the panel takes, clear of the parts in it: centred
 * when that covers none of them, else as near the centre as the free room
 * beside them allows, else narrowed to the widest free room when that keeps
 * two thirds of its width; null when none of these fits.
 */
function besideParts(parts: readonly Box[], top: number | null, width: number, windowWidth: number, bandTop: number, bandBottom: number): PanelPlace | null {
  const blocking = parts
    .filter((b) => b.bottom > bandTop && b.top < bandBottom && b.right > b.left)
    .map((b) => ({ left: b.left - KEEP_GAP, right: b.right + KEEP_GAP }));
  const centred = (windowWidth - width) / 2;
  const clear = (left: number) => blocking.every((b) => left + width <= b.left || left >= b.right);
  if (clear(centred)) return { top, left: null };

  const free = freeStretches(blocking, EDGE_GAP, windowWidth - EDGE_GAP);
  let best: number | null = null;
  for (const f of free) {
    if (f.right - f.left < width) continue;
    const left = Math.max(f.left, Math.min(centred, f.right - width));
    if (best === null || Math.abs(left - centred) < Math.abs(best - centred)) best = left;
  }
  if (best !== null) return { top, left: best };
  const widest = free.reduce<{ left: number; right: number } | null>((w, f) => (w === null || f.right - f.left > w.right - w.left ? f : w), null);
  if (widest && widest.right - widest.left >= (2 / 3) * width) return { top, left: widest.left, width: widest.right - widest.left };
  return null;
}

/**
 * Where the panel goes while the user has not placed it. Up and down as
 * `autoPanelTop` says; then sideways, clear of the field and of the parts
 * that must stay reachable while typing (`keep`: the order panel, its
 * actions): centred, moved or narrowed as `besideParts` says. When that
 * leaves no room, the field and the main action win: the same, clear of
 * those alone. When even that fails, the field decides alone: beside it when
 * the bottom place would cover it, else centred.
 */
export function placePanel(
  field: Box,
  keep: readonly KeptBox[],
  width: number,
  height: number,
  windowWidth: number,
  windowHeight: number,
  inDialog: boolean,
): PanelPlace {
  const top = autoPanelTop(field, height, windowHeight, inDialog);
  // A dialog moves into the band the panel leaves; the page under it does not count.
  if (inDialog) return { top, left: null };
  const bandTop = top ?? windowHeight - panelBottomGap(windowWidth, windowHeight) - height;
  const bandBottom = bandTop + height;
  const place =
    besideParts([field, ...keep], top, width, windowWidth, bandTop, bandBottom) ??
    besideParts([field, ...keep.filter((k) => k.main)], top, width, windowWidth, bandTop, bandBottom);
  if (place) return place;

  const fieldCovered = top === null && field.bottom + 8 > windowHeight - 16 - height;
  const beside = fieldCovered ? besidePanel(field, width, height, windowWidth, windowHeight) : null;
  return beside ? { top: beside.y, left: beside.x } : { top, left: null };
}

/**
 * The height the keyboard may take: two thirds of the window's height times
 * the keyboard size (half the window at the till's usual 0.75), never more
 * than the window less 12 px.
 */
export const keyboardRoom = (windowHeight: number, scale: number) => Math.min(windowHeight - 12, (2 / 3) * windowHeight * scale);

/** The least a finger presses: keys are never under it on touch, also where a small window makes the page's touch size less. */
export const FINGER_PX = 44;

/** The height of a key on touch: the page's touch size, 48 px when the profile has none, never under a finger's least. */
export const keyTouchSize = (touchSize: number) => Math.max(FINGER_PX, touchSize > 0 ? touchSize : 48);

/**
 * On a touch screen, the height of one row of keys: the rows share what the
 * room leaves after the bar, paddings and gaps (`chrome`), and each key is as
 * high as the touch size where that share allows (a row is its key and half a gap).
 */
export function touchKeyRow(room: number, chrome: number, rows: number, touchSize: number, gap: number): number {
  return Math.max(0, Math.min(Math.ceil(touchSize + gap / 2), Math.floor((room - chrome) / rows)));
}

/** Gap of the launcher to the window edges: 1.2 % of the smaller side, 8 to 28 px. */
export function launcherGap(windowWidth: number, windowHeight: number): number {
  return Math.min(28, Math.max(8, 0.012 * Math.min(windowWidth, windowHeight)));
}

/** Bottom offset of the docked launcher: 6 px above the element it sits on. */
export function dockedBottom(windowHeight: number, elementTop: number): number {
  return Math.max(0, Math.round(windowHeight - elementTop + 6));
}

/** Extra bottom room an element needs to stay clear of the launcher in its default corner. */
export function clearance(element: Box, launcher: Box): number {
  const overlapsX = element.left < launcher.right && element.right > launcher.left;
  if (!overlapsX || element.bottom <= launcher.top) return 0;
  return Math.ceil(element.bottom - launcher.top + 8);
}
