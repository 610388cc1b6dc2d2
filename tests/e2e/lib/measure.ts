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

/** One part of the order panel as drawn: its box, and how much of it shows. */
export interface PanelPart {
  part: string;
  box: Box;
  /** Height of the part left inside the panel and the window, and inside every box on the way up that clips it. */
  shown: number;
}

/** One control of the order panel (button, field, tab): whether it shows whole and a press at its centre reaches it. */
export interface PanelControl {
  part: string;
  name: string;
  box: Box;
  whole: boolean;
  reachable: boolean;
}

export interface PanelRoom {
  panel: Box;
  parts: PanelPart[];
  controls: PanelControl[];
  /** The rows of the people box, each with its height and whether it shows whole without scrolling. */
  peopleRows: { name: string; height: number; whole: boolean }[];
  dishes: {
    count: number;
    /** Height of the dish card's body, where the dishes are. */
    room: number;
    /** Height the first dish takes, and whether it shows whole at the top. */
    first: number;
    firstWhole: boolean;
    /** Whether the body scrolls when the dishes are more than its room, and whether the last dish, scrolled to, shows whole and is reachable. */
    scrolls: boolean;
    lastWhole: boolean;
    lastReachable: boolean;
  };
}

/**
 * Measures every part of the order panel (region "Order and KOT"): the
 * order-type tabs, the sub-tabs, the dish card, the error line, the people
 * box, the total bar and the go area; each control in them; the people rows;
 * and the dishes, scrolled to the last and back.
 */
export const panelRoom = (page: Page): Promise<PanelRoom> =>
  page.evaluate(() => {
    const panel = document.querySelector<HTMLElement>('section[aria-label="Order and KOT"]')!;
    const rect = (el: Element): Box => {
      const { left, top, right, bottom, width, height } = el.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    // The part of the element's box that is not clipped by the window or a box on the way up.
    const visible = (el: Element) => {
      let { left, top, right, bottom } = el.getBoundingClientRect();
      top = Math.max(top, 0);
      left = Math.max(left, 0);
      bottom = Math.min(bottom, window.innerHeight);
      right = Math.min(right, window.innerWidth);
      for (let up = el.parentElement; up; up = up.parentElement) {
        const css = getComputedStyle(up);
        if (css.overflowY === 'visible' && css.overflowX === 'visible') continue;
        const b = up.getBoundingClientRect();
        top = Math.max(top, b.top + up.clientTop);
        bottom = Math.min(bottom, b.top + up.clientTop + up.clientHeight);
        left = Math.max(left, b.left + up.clientLeft);
        right = Math.min(right, b.left + up.clientLeft + up.clientWidth);
      }
      return { left, top, right, bottom, height: Math.max(0, bottom - top), width: Math.max(0, right - left) };
    };
    const partName = (el: Element) =>
      el.matches('.seg, [aria-label="Order type"]')
        ? 'type tabs'
        : el.matches('.order-panel__tabs')
          ? 'sub-tabs'
          : el.matches('.order-card')
            ? 'dish card'
            : el.matches('.panel-error')
              ? 'error line'
              : el.matches('.order-panel__people')
                ? 'people'
                : el.matches('.total-bar')
                  ? 'total bar'
                  : el.matches('.go-area, .go-area--note')
                    ? 'actions'
                    : el.className || el.tagName;
    const parts: PanelPart[] = [];
    const controls: PanelControl[] = [];
    const panelBottom = panel.getBoundingClientRect().bottom - parseFloat(getComputedStyle(panel).paddingBottom);
    for (const child of Array.from(panel.children)) {
      if (child.getClientRects().length === 0) continue;
      const part = partName(child);
      const box = rect(child);
      const v = visible(child);
      parts.push({ part, box, shown: Math.max(0, Math.min(v.bottom, panelBottom) - v.top) });
      for (const c of Array.from(child.querySelectorAll<HTMLElement>('button, input, select, textarea, [role="tab"]'))) {
        if (c.getClientRects().length === 0 || getComputedStyle(c).visibility === 'hidden') continue;
        // The dishes are measured below, scrolled; a control there needs only to be in its list.
        if (c.closest('.dish-list')) continue;
        const b = rect(c);
        const cv = visible(c);
        const whole = cv.height >= b.height - 0.5 && cv.width >= b.width - 0.5 && b.bottom <= panelBottom + 0.5;
        const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
        controls.push({ part, name: c.getAttribute('aria-label') ?? c.textContent?.trim() ?? c.tagName, box: b, whole, reachable: hit !== null && c.contains(hit) });
      }
    }
    const peopleRows = Array.from(panel.querySelectorAll<HTMLElement>('.order-panel__people :is(.people__row, .people-row, .people--classic, .merge-line)'))
      .filter((row) => row.getClientRects().length > 0 && !row.matches('.people--classic:has(.people__row)'))
      .map((row) => {
        const b = row.getBoundingClientRect();
        const v = visible(row);
        return { name: (row.textContent ?? '').trim().slice(0, 30) || row.className, height: b.height, whole: v.height >= b.height - 0.5 };
      });
    const body = panel.querySelector<HTMLElement>('.order-card__body')!;
    const rows = Array.from(panel.querySelectorAll<HTMLElement>('.dish-list > .dish-row'));
    const dishes = { count: rows.length, room: body ? body.clientHeight : 0, first: 0, firstWhole: true, scrolls: true, lastWhole: true, lastReachable: true };
    if (rows.length > 0) {
      const first = rows[0];
      dishes.first = first.getBoundingClientRect().height;
      dishes.firstWhole = visible(first).height >= dishes.first - 0.5;
      const overflow = body.scrollHeight > body.clientHeight + 1;
      dishes.scrolls = !overflow || ['auto', 'scroll'].includes(getComputedStyle(body).overflowY);
      const before = body.scrollTop;
      body.scrollTop = body.scrollHeight;
      const last = rows[rows.length - 1];
      const lb = last.getBoundingClientRect();
      dishes.lastWhole = visible(last).height >= lb.height - 0.5;
      const more = last.querySelector<HTMLElement>('button[aria-label^="Increase"]') ?? last;
      const mb = more.getBoundingClientRect();
      const hit = document.elementFromPoint(mb.left + mb.width / 2, mb.top + mb.height / 2);
      dishes.lastReachable = hit !== null && more.contains(hit);
      body.scrollTop = before;
    }
    return { panel: rect(panel), parts, controls, peopleRows, dishes };
  });

/** What a cashier presses: buttons, tabs, fields, tiles and rows that take the keyboard. */
export const PRESSABLE = 'button, [role="button"], [role="tab"], [role="radio"], a[href], input, select, textarea, tr[tabindex]';

/** A control no press reaches, and what a press at its centre reached instead. */
export interface PressMiss {
  name: string;
  box: Box;
  hit: string;
}

/**
 * Scrolls every box that scrolls to its end (again while the end brings more,
 * as lists shown a part at a time do), so what lies at a list's end is where
 * it is drawn last.
 */
export async function scrollAllToEnd(page: Page): Promise<void> {
  let before = '';
  for (let round = 0; round < 40; round += 1) {
    const sizes = await page.evaluate(() => {
      const sizes: number[] = [];
      for (const el of Array.from(document.querySelectorAll<HTMLElement>('*'))) {
        if (el.scrollHeight <= el.clientHeight + 1 && el.scrollWidth <= el.clientWidth + 1) continue;
        const css = getComputedStyle(el);
        if (!/auto|scroll/.test(css.overflowY + css.overflowX) && el !== document.scrollingElement) continue;
        el.scrollTo({ top: el.scrollHeight, behavior: 'instant' });
        sizes.push(el.scrollHeight);
      }
      return new Promise<string>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(sizes.join(',')))));
    });
    if (sizes === before) return;
    before = sizes;
  }
}

/**
 * The controls inside `root` (a selector; the whole page when none) that no
 * press reaches where a person could bring them: each is scrolled into view
 * (its nearest edge, then centred, then at either end of its list) and
 * pressed at its centre. A field's own label takes its press for it.
 */
export const pressMisses = (page: Page, root?: string, selector = PRESSABLE): Promise<PressMiss[]> =>
  page.evaluate(
    ({ root, selector }) => {
      const scope = root ? document.querySelector(root) : document.body;
      if (!scope) throw new Error(`nothing matches ${root}`);
      const describe = (el: Element | null) => {
        if (!el) return 'nothing';
        const named = el.closest('[aria-label]');
        return `${el.tagName.toLowerCase()}.${String(el.className)}${named ? ` in "${named.getAttribute('aria-label')}"` : ''}`;
      };
      const misses: { name: string; box: { left: number; top: number; right: number; bottom: number; width: number; height: number }; hit: string }[] = [];
      const controls = Array.from(scope.querySelectorAll<HTMLElement>(selector)).filter(
        (el) => el.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true }) && el.getClientRects().length > 0 && !el.closest('.vkb-launcher'),
      );
      for (const el of controls) {
        const takes = (hit: Element | null) =>
          hit !== null && (el.contains(hit) || (el instanceof HTMLInputElement && Array.from(el.labels ?? []).some((l) => l.contains(hit))));
        let hit: Element | null = null;
        let reached = false;
        for (const block of ['nearest', 'center', 'end', 'start'] as const) {
          el.scrollIntoView({ block, inline: 'nearest', behavior: 'instant' });
          const r = el.getBoundingClientRect();
          const x = Math.min(Math.max(r.left + r.width / 2, 0), window.innerWidth - 1);
          const y = Math.min(Math.max(r.top + r.height / 2, 0), window.innerHeight - 1);
          hit = document.elementFromPoint(x, y);
          if (takes(hit)) {
            reached = true;
            break;
          }
        }
        if (reached) continue;
        const { left, top, right, bottom, width, height } = el.getBoundingClientRect();
        const name = (el.getAttribute('aria-label') ?? el.textContent ?? '').replace(/\s+/g, ' ').trim().slice(0, 40) || describe(el);
        misses.push({ name, box: { left, top, right, bottom, width, height }, hit: describe(hit) });
      }
      return misses;
    },
    { root, selector },
  );

/** A control a person presses (button, field, tab) in a region, as drawn. */
export interface ControlReach {
  name: string;
  box: Box;
  /** Whether a press at the centre of its shown part reaches it. */
  reachable: boolean;
}

/**
 * Every control of the elements matching the selector that shows (more than
 * half of it inside the boxes that clip it, so a dish scrolled out of its
 * list is left out), and whether a press at the centre of what shows of it
 * reaches it: nothing (an on-screen keyboard, a pop-up) lies over that point.
 */
export const controlsReach = (page: Page, selector: string): Promise<ControlReach[]> =>
  page.evaluate((selector) => {
    const result: ControlReach[] = [];
    for (const host of Array.from(document.querySelectorAll(selector))) {
      for (const c of Array.from(host.querySelectorAll<HTMLElement>('button, input, select, textarea, [role="tab"], [role="option"]'))) {
        if (c.getClientRects().length === 0 || getComputedStyle(c).visibility === 'hidden') continue;
        const b = c.getBoundingClientRect();
        let { left, top, right, bottom } = b;
        top = Math.max(top, 0);
        left = Math.max(left, 0);
        bottom = Math.min(bottom, window.innerHeight);
        right = Math.min(right, window.innerWidth);
        for (let up = c.parentElement; up; up = up.parentElement) {
          const css = getComputedStyle(up);
          if (css.overflowY === 'visible' && css.overflowX === 'visible') continue;
          const u = up.getBoundingClientRect();
          top = Math.max(top, u.top + up.clientTop);
          bottom = Math.min(bottom, u.top + up.clientTop + up.clientHeight);
          left = Math.max(left, u.left + up.clientLeft);
          right = Math.min(right, u.left + up.clientLeft + up.clientWidth);
        }
        if (right <= left || bottom <= top || (right - left) * (bottom - top) < (b.width * b.height) / 2) continue;
        const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
        // A tick box or choice drawn by its label takes the label's presses.
        const label = c instanceof HTMLInputElement ? c.closest('label') : null;
        const name = c.getAttribute('aria-label') ?? (c.textContent?.trim() || c.getAttribute('placeholder') || label?.textContent?.trim() || c.tagName);
        const reaches = hit !== null && (c.contains(hit) || label?.contains(hit) === true);
        result.push({ name, box: { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width, height: b.height }, reachable: reaches });
      }
    }
    return result;
  }, selector);

/**
 * The words of the elements matching the selector that reach outside the
 * element's own box sideways: a text that wraps shows whole, a word wider
 * than its column does not. (For elements whose drawn parts reach beyond
 * their box, such as a tap area drawn under a name, where `cutTexts` would
 * count the box's overflow.)
 */
export const wordsOutside = (page: Page, selector: string): Promise<string[]> =>
  page.evaluate((selector) => {
    const out: string[] = [];
    for (const el of Array.from(document.querySelectorAll(selector))) {
      if (el.getClientRects().length === 0) continue;
      const box = el.getBoundingClientRect();
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.textContent!.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(node, match.index!);
          range.setEnd(node, match.index! + match[0].length);
          const r = range.getBoundingClientRect();
          if (r.width > 0 && (r.left < box.left - 0.5 || r.right > box.right + 0.5)) out.push(match[0]);
        }
      }
    }
    return out;
  }, selector);

/**
 * What of a list that scrolls (`list`, a selector) a person cannot find and
 * reach with at most one scroll: an item (`items`, a selector inside the
 * list) not wholly in the list's view needs a control that says so (`cue`)
 * taking a press; scrolled to (the one scroll), it lies wholly inside the
 * list's view and the window, a press at its centre reaches it, and so does
 * one at the centre of each of its controls. The list is left as it was.
 */
export const outOfReach = (page: Page, list: string, items: string, cue: string): Promise<string[]> =>
  page.evaluate(
    ({ list, items, cue }) => {
      const box = document.querySelector<HTMLElement>(list);
      if (!box) return [`nothing matches ${list}`];
      const start = box.scrollTop;
      const view = () => {
        const top = box.getBoundingClientRect().top + box.clientTop;
        return { top: Math.max(top, 0), bottom: Math.min(top + box.clientHeight, window.innerHeight) };
      };
      const whole = (el: Element) => {
        const r = el.getBoundingClientRect();
        const v = view();
        return r.top >= v.top - 0.5 && r.bottom <= v.bottom + 0.5;
      };
      const takes = (el: Element) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return hit !== null && el.contains(hit);
      };
      const cueShown = () => Array.from(document.querySelectorAll(cue)).some((c) => c.getClientRects().length > 0 && takes(c));
      const faults: string[] = [];
      for (const item of Array.from(box.querySelectorAll(items))) {
        box.scrollTop = start;
        const name = (item.textContent ?? '').replace(/\s+/g, ' ').trim().slice(0, 60);
        if (!whole(item)) {
          if (!cueShown()) faults.push(`"${name}" lies out of view and nothing says so`);
          const r = item.getBoundingClientRect();
          const v = view();
          box.scrollTop += r.top < v.top || r.height > v.bottom - v.top ? r.top - v.top : r.bottom - v.bottom;
        }
        if (!whole(item)) faults.push(`"${name}" is not whole in view after one scroll`);
        else if (!takes(item)) faults.push(`"${name}" is under something else`);
        for (const c of Array.from(item.querySelectorAll('button, input, select, textarea, a[href]'))) {
          if (!takes(c)) faults.push(`"${name}": its "${(c.textContent ?? '').trim()}" takes no press`);
        }
      }
      box.scrollTop = start;
      return faults;
    },
    { list, items, cue },
  );

/** The keys of the on-screen keyboard under 44 px wide or high, as "label width×height". */
export const smallKeys = (page: Page): Promise<string[]> =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('.vkb .vkb__key'))
      .map((k) => ({ name: k.getAttribute('aria-label') ?? k.textContent ?? '', r: k.getBoundingClientRect() }))
      .filter(({ r }) => r.height < 43.5 || r.width < 43.5)
      .map(({ name, r }) => `${name} ${Math.round(r.width * 10) / 10}×${Math.round(r.height * 10) / 10}`),
  );
