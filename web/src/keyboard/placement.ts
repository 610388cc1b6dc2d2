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
