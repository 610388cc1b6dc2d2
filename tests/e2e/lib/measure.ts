import type { Locator, Page } from 'playwright-core';

// Measures of what a person can read and reach on a screen: a text cut by
// its box, a point covered by something else, the lines a text takes.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export const boxOf = (locator: Locator): Promise<Box> =>
  locator.evaluate((el) => {
    const { left, top, right, bottom, width, height } = el.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  });

// Chrome reports ellipsised text by what it draws: measured while no text is
// ellipsised, a text reaches as far as it would need.
const WHOLE_TEXT = '* { text-overflow: clip !important; }';

/** The texts of the elements matching the selector that their own box cuts (sideways or below). */
export const cutTexts = (page: Page, selector: string): Promise<string[]> =>
  page.evaluate(
    ({ selector, whole }) => {
      const style = document.head.appendChild(document.createElement('style'));
      style.textContent = whole;
      try {
        return Array.from(document.querySelectorAll<HTMLElement>(selector))
          .filter((el) => {
            if (el.getClientRects().length === 0) return false;
            const css = getComputedStyle(el);
            const box = el.getBoundingClientRect();
            const range = document.createRange();
            range.selectNodeContents(el);
            const text = range.getBoundingClientRect();
            const left = box.left + parseFloat(css.borderLeftWidth) + parseFloat(css.paddingLeft);
            const right = box.right - parseFloat(css.borderRightWidth) - parseFloat(css.paddingRight);
            return text.width > 0 && (text.left < left - 0.01 || text.right > right + 0.01 || el.scrollHeight > el.clientHeight + 1);
          })
          .map((el) => el.textContent ?? '');
      } finally {
        style.remove();
      }
    },
    { selector, whole: WHOLE_TEXT },
  );

/**
 * The texts matching the pattern inside the elements of the selector that do
 * not show whole: some part lies outside the content box of a box on the way
 * up that clips.
 */
export const hiddenParts = (page: Page, selector: string, pattern: RegExp): Promise<string[]> =>
  page.evaluate(
    ({ selector, source, flags, whole }) => {
      const style = document.head.appendChild(document.createElement('style'));
      style.textContent = whole;
      const hidden: string[] = [];
      try {
        for (const host of Array.from(document.querySelectorAll(selector))) {
          const walker = document.createTreeWalker(host, NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const re = new RegExp(source, flags.includes('g') ? flags : `${flags}g`);
            for (const match of node.textContent!.matchAll(re)) {
              const range = document.createRange();
              range.setStart(node, match.index!);
              range.setEnd(node, match.index! + match[0].length);
              const r = range.getBoundingClientRect();
              for (let el: Element | null = node.parentElement; el; el = el.parentElement) {
                const css = getComputedStyle(el);
                if (css.overflowX === 'visible') continue;
                // The content edge: where a clipped line is ellipsised.
                const b = el.getBoundingClientRect();
                const left = b.left + parseFloat(css.borderLeftWidth) + parseFloat(css.paddingLeft);
                const right = b.right - parseFloat(css.borderRightWidth) - parseFloat(css.paddingRight);
                if (r.left < left - 0.01 || r.right > right + 0.01) {
                  hidden.push(match[0]);
                  break;
                }
              }
            }
          }
        }
      } finally {
        style.remove();
      }
      return hidden;
    },
    { selector, source: pattern.source, flags: pattern.flags, whole: WHOLE_TEXT },
  );

/** How many lines the element's text takes. */
export const lineCount = (locator: Locator): Promise<number> =>
  locator.evaluate((el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const tops = new Set(Array.from(range.getClientRects()).filter((r) => r.width > 0).map((r) => Math.round(r.top)));
    return tops.size;
  });

/** Whether a press at the point (inside the element, given as fractions of its box) reaches the element itself. */
export const reachable = (locator: Locator, fx = 0.5, fy = 0.5): Promise<boolean> =>
  locator.evaluate(
    (el, [fx, fy]) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width * fx, r.top + r.height * fy);
      return hit !== null && el.contains(hit);
    },
    [fx, fy],
  );

export const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
