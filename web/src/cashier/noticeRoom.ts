/** Where the station's notice dock keeps its room, and how its folded line keeps each amount whole. */

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** The room left beside the keyboard launcher. */
export const LAUNCHER_GAP = 8;

/**
 * The room the dock keeps free at its left and right ends for the keyboard's
 * launcher where that lies over it (the launcher floats over every screen),
 * so that nothing of the dock is under it.
 */
export function launcherRoom(dock: Box, launcher: Box | null): { left: number; right: number } {
  const none = { left: 0, right: 0 };
  if (!launcher || launcher.right <= launcher.left) return none;
  const over = launcher.left < dock.right && launcher.right > dock.left && launcher.top < dock.bottom && launcher.bottom > dock.top;
  if (!over) return none;
  // The end nearer to the launcher makes way.
  if (launcher.left + launcher.right < dock.left + dock.right) return { left: Math.ceil(launcher.right - dock.left + LAUNCHER_GAP), right: 0 };
  return { left: 0, right: Math.ceil(dock.right - launcher.left + LAUNCHER_GAP) };
}

/** A rupee amount as the notices write it: "₹2,081.00", also with a minus. */
const AMOUNT = /[−-]?₹[\d,]+(?:\.\d+)?/g;

export interface LinePart {
  text: string;
  /** An amount: it never shrinks or is cut; the words around it give way. */
  amount: boolean;
}

/** A folded line in parts: the amounts, and the words between them. */
export function lineParts(line: string): LinePart[] {
  const parts: LinePart[] = [];
  let at = 0;
  for (const match of line.matchAll(AMOUNT)) {
    if (match.index > at) parts.push({ text: line.slice(at, match.index), amount: false });
    parts.push({ text: match[0], amount: true });
    at = match.index + match[0].length;
  }
  if (at < line.length) parts.push({ text: line.slice(at), amount: false });
  return parts;
}

/**
 * Where the focus goes when the control it was on went with the notice at
 * `index` (or with what the notice shows): the notice now at that place, else
 * the one after it, else the nearest before it that has a control; -1 for
 * none (the dock's own fold button then).
 */
export function focusAfter(index: number, withControl: readonly boolean[]): number {
  for (let i = index; i < withControl.length; i += 1) if (withControl[i]) return i;
  for (let i = Math.min(index, withControl.length) - 1; i >= 0; i -= 1) if (withControl[i]) return i;
  return -1;
}
