import { describe, expect, it } from 'vitest';
import { outOfView, scrollToShow } from './outOfView';

describe('the items of a list that lie out of its view', () => {
  // The list shows 500 to 716; items 100 high, 6 apart, in one column unless said.
  const view = { top: 500, bottom: 716 };
  const at = (top: number, height = 100) => ({ top, bottom: top + height });

  it.each([
    ['all in view', [at(500), at(606)], { above: 0, below: 0, nextAbove: -1, nextBelow: -1 }],
    ['the third below, a sliver showing', [at(500), at(606), at(712)], { above: 0, below: 1, nextAbove: -1, nextBelow: 2 }],
    ['two columns: the second row below', [at(500), at(500), at(606), at(712), at(712)], { above: 0, below: 2, nextAbove: -1, nextBelow: 3 }],
    ['scrolled to the end: the first above', [at(394), at(500), at(606)], { above: 1, below: 0, nextAbove: 0, nextBelow: -1 }],
    ['one above and two below: the nearest of each', [at(288), at(394), at(500), at(606), at(712), at(818)], { above: 2, below: 2, nextAbove: 1, nextBelow: 4 }],
    ['a notice taller than the view that fills it is seen', [at(450, 300)], { above: 0, below: 0, nextAbove: -1, nextBelow: -1 }],
    ['within half a pixel is whole', [at(499.6, 216.8)], { above: 0, below: 0, nextAbove: -1, nextBelow: -1 }],
  ])('%s', (_name, notices, hidden) => {
    expect(outOfView(view, notices)).toEqual(hidden);
  });

  it.each([
    ['below: its bottom to the view\'s', at(650), 34],
    ['above: its top to the view\'s', at(420), -80],
    ['in view: no scroll', at(550), 0],
    ['taller than the view: from its top', at(700, 300), 200],
  ])('scrolled to show it whole, %s', (_name, notice, by) => {
    expect(scrollToShow(view, notice)).toBe(by);
  });
});
