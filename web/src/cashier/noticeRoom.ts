/** How high the station's notice dock may rise over the lists under it. */

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** What a list under the dock keeps in view above it: a tile (104 px) and its gap, with a little to spare. */
export const LIST_ROOM = 120;
/** The dock is never capped below this: the start of a notice and its scroll. */
export const MIN_DOCK = 120;

/**
 * The tallest the dock may be: each list that reaches under its column keeps
 * `LIST_ROOM` of its own height in view above it. Null when no list limits it.
 */
export function dockCap(dock: Box, lists: readonly Box[]): number | null {
  let cap: number | null = null;
  for (const list of lists) {
    const under = list.left < dock.right && list.right > dock.left && list.top < dock.bottom && list.bottom > list.top;
    if (!under) continue;
    const limit = Math.floor(dock.bottom - (list.top + LIST_ROOM));
    cap = cap === null ? limit : Math.min(cap, limit);
  }
  return cap === null ? null : Math.max(MIN_DOCK, cap);
}
