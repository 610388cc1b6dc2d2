/** What of a list that scrolls lies outside its view, and how far to scroll to show it. */

/** An item's top and bottom edge as drawn. */
export interface Span {
  top: number;
  bottom: number;
}

/** The items not wholly in a list's view, above and below it, and the nearest of each. */
export interface OutOfView {
  above: number;
  below: number;
  /** Index of the hidden item nearest the view from above, or -1. */
  nextAbove: number;
  /** Index of the hidden item nearest the view from below, or -1. */
  nextBelow: number;
}

/**
 * Which items of a list that scrolls lie outside its view (`view`: the part
 * of the list shown). An item taller than the view counts as seen while it
 * fills the view.
 */
export function outOfView(view: Span, notices: readonly Span[]): OutOfView {
  const out: OutOfView = { above: 0, below: 0, nextAbove: -1, nextBelow: -1 };
  notices.forEach((n, i) => {
    if (n.top >= view.top - 0.5 && n.bottom <= view.bottom + 0.5) return;
    if (n.top <= view.top + 0.5 && n.bottom >= view.bottom - 0.5) return;
    if (n.top < view.top - 0.5) {
      out.above += 1;
      if (out.nextAbove < 0 || n.bottom > notices[out.nextAbove].bottom) out.nextAbove = i;
    } else {
      out.below += 1;
      if (out.nextBelow < 0 || n.top < notices[out.nextBelow].top) out.nextBelow = i;
    }
  });
  return out;
}

/** How far to scroll a list (added to its scroll top) to show an item whole: its edge nearest the view meets the view's. */
export function scrollToShow(view: Span, notice: Span): number {
  if (notice.top < view.top) return notice.top - view.top;
  // An item taller than the view shows from its top.
  if (notice.bottom - notice.top > view.bottom - view.top) return notice.top - view.top;
  if (notice.bottom > view.bottom) return notice.bottom - view.bottom;
  return 0;
}
