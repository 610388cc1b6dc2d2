import { describe, expect, it } from 'vitest';
import { dockCap, LIST_ROOM, MIN_DOCK } from './noticeRoom';

describe('how high the notice dock may rise', () => {
  // The dock's column: 68 to 508, its bottom 84 px above a 768 px window.
  const dock = { left: 68, right: 508, top: 400, bottom: 684 };
  const list = (left: number, right: number, top: number, bottom = 740) => ({ left, right, top, bottom });

  it.each([
    ['no list', [], null],
    ['a list beside the column', [list(520, 900, 300)], null],
    ['a list below the dock', [list(0, 900, 700)], null],
    ['a hidden list (no height)', [list(0, 900, 300, 300)], null],
    ['a tall list: room to spare', [list(0, 900, 60)], 684 - 60 - LIST_ROOM],
    ['a short list under the column keeps a tile in view', [list(0, 1352, 305)], 684 - 305 - LIST_ROOM],
    ['the tightest list decides', [list(0, 900, 60), list(60, 300, 305)], 684 - 305 - LIST_ROOM],
    ['never below the least a notice needs', [list(0, 900, 600)], MIN_DOCK],
  ])('%s', (_name, lists, cap) => {
    expect(dockCap(dock, lists)).toBe(cap);
  });
});
