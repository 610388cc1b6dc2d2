import { afterEach, describe, expect, it } from 'vitest';
import { autoPanelTop, besidePanel, clampPoint, clearance, dockedBottom, keyboardRoom, keyTouchSize, launcherGap, parseStoredPoint, placePanel, touchKeyRow } from './placement';
import { defaultKeyboardScale, getKeyboardState, parseStoredChoice, parseStoredSize, SIZE_KEY, stepKeyboardSize, steppedSize, updateKeyboardState } from './state';

describe('keyboard sizes', () => {
  afterEach(() => {
    localStorage.clear();
    updateKeyboardState({ scale: null });
  });

  it.each([
    ['0.75', 0.75],
    ['1.3', 1.3],
    ['1', 1],
    ['2', null],
    ['0.8', null],
    ['', null],
    ['big', null],
    [null, null],
  ])('a stored size %j counts as %j', (raw, size) => {
    expect(parseStoredSize(raw)).toBe(size);
  });

  it.each([
    ['on', 'on'],
    ['off', 'off'],
    ['ON', null],
    ['true', null],
    [null, null],
  ])('a stored choice %j counts as %j', (raw, choice) => {
    expect(parseStoredChoice(raw)).toBe(choice);
  });

  it.each([
    [1366, 768, 0.75],
    [1920, 1080, 1],
    [1280, 900, 0.9],
    [1024, 600, 0.75],
    [1024, 599, 1],
    [899, 1000, 1],
    [500, 800, 1],
  ])('default size for %ix%i is %d', (width, height, scale) => {
    expect(defaultKeyboardScale(width, height)).toBe(scale);
  });

  it.each([
    [0.75, 1, 0.9],
    [0.75, -1, 0.6],
    [1.3, 1, 1.3],
    [0.5, -1, 0.5],
    // nearest entry first; a tie goes to the smaller one
    [0.8, 1, 0.9],
    [0.675, 1, 0.75],
    [0.675, -1, 0.5],
    [2, -1, 1.15],
  ] as const)('from %d one step %i gives %d', (from, direction, to) => {
    expect(steppedSize(from, direction)).toBe(to);
  });

  it('steps from the default for the window and stores the new size', () => {
    window.innerWidth = 1366;
    window.innerHeight = 768;
    stepKeyboardSize(1);
    expect(getKeyboardState().scale).toBe(0.9);
    expect(localStorage.getItem(SIZE_KEY)).toBe('0.9');
  });
});

describe('stored positions and places', () => {
  it.each([
    ['{"x":10,"y":20}', { x: 10, y: 20 }],
    ['{"x":-5.5,"y":0,"z":1}', { x: -5.5, y: 0 }],
    ['{"x":"10","y":20}', null],
    ['{"x":10}', null],
    ['{"x":1e999,"y":0}', null],
    ['[1,2]', null],
    ['null', null],
    ['not json', null],
    [null, null],
  ])('%j is %j', (raw, point) => {
    expect(parseStoredPoint(raw)).toEqual(point);
  });

  it('clamps into the window without touching what is stored', () => {
    expect(clampPoint({ x: 3000, y: 2000 }, 700, 300, 1024, 600)).toEqual({ x: 324, y: 300 });
    expect(clampPoint({ x: -40, y: -1 }, 700, 300, 1024, 600)).toEqual({ x: 0, y: 0 });
    // wider than the window: at 0
    expect(clampPoint({ x: 50, y: 50 }, 1200, 700, 1024, 600)).toEqual({ x: 0, y: 0 });
  });

  const box = (top: number, bottom: number) => ({ top, bottom, left: 100, right: 400 });
  it.each([
    ['a field high on the screen: the bottom', box(100, 142), 300, 768, false, null],
    ['a field near the bottom: above it', box(700, 742), 300, 768, false, 388],
    ['in a dialog: always the bottom', box(700, 742), 300, 768, true, null],
    ['no room above, just enough below: below it', box(300, 478), 300, 800, false, 490],
    ['room neither above nor below: the bottom', box(250, 292), 300, 600, false, null],
    ['exactly at the bottom limit: still the bottom', box(400, 444), 300, 768, false, null],
    ['one pixel lower: above it', box(400, 445), 300, 768, false, 88],
  ])('%s', (_name, field, panelHeight, windowHeight, inDialog, top) => {
    expect(autoPanelTop(field, panelHeight, windowHeight, inDialog)).toBe(top);
  });

  const wide = (left: number, right: number) => ({ top: 228, bottom: 265, left, right });
  it.each([
    ['room on the left: left of it, level with it as the window allows', wide(434, 738), { x: 202, y: 213 }],
    ['no room on the left: right of it', wide(100, 400), { x: 412, y: 213 }],
    ['room on neither side', wide(150, 700), null],
  ])('beside the field: %s', (_name, field, at) => {
    expect(besidePanel(field, 220, 279, 820, 500)).toEqual(at);
  });

  it('docks 6 px above an element and keeps a gap of 1.2 % between 8 and 28 px', () => {
    expect(dockedBottom(768, 740)).toBe(34);
    expect(dockedBottom(768, 800)).toBe(0);
    expect(launcherGap(1366, 768)).toBeCloseTo(9.216);
    expect(launcherGap(500, 400)).toBe(8);
    expect(launcherGap(4000, 3000)).toBe(28);
  });

  it('gives an element under the launcher its overlap plus 8, rounded up, and others nothing', () => {
    const launcher = { left: 1300, right: 1340, top: 700, bottom: 740 };
    expect(clearance({ left: 900, right: 1366, top: 60, bottom: 720.2 }, launcher)).toBe(29);
    expect(clearance({ left: 0, right: 900, top: 60, bottom: 760 }, launcher)).toBe(0);
    expect(clearance({ left: 900, right: 1366, top: 60, bottom: 700 }, launcher)).toBe(0);
  });

  // The Classic order screen: the search high in the menu column, the order panel column kept clear.
  const search = { top: 70, bottom: 110, left: 60, right: 500 };
  const column = (left: number, width: number, height: number) => ({ left, right: width, top: 60, bottom: height - 28 });
  const modernSearch = { top: 60, bottom: 100, left: 70, right: 400 };
  const modernPanel = (left: number, width: number, height: number) => ({ left, right: width, top: 0, bottom: height });
  it.each([
    ['1366x768: beside the order column, as near the centre as it allows', search, [column(942, 1366, 768)], 708, 372, 1366, 768, false, { top: null, left: 226 }],
    ['1920x1080: the same', search, [column(1496, 1920, 1080)], 1334, 500, 1920, 1080, false, { top: null, left: 154 }],
    ['1280x800: narrowed to the room beside the column', search, [column(856, 1280, 800)], 886, 380, 1280, 800, false, { top: null, left: 6, width: 842 }],
    ['nothing kept: centred at the bottom', search, [], 708, 372, 1366, 768, false, { top: null, left: null }],
    ['a kept part the centred panel misses: centred', search, [{ left: 1100, right: 1366, top: 60, bottom: 300 }], 708, 372, 1366, 768, false, { top: null, left: null }],
    ['a field in a dialog: the bottom, centred, whatever is under the dialog', search, [column(942, 1366, 768)], 708, 372, 1366, 768, true, { top: null, left: null }],
    ['the guests field low in the column: above it, beside the column', { top: 600, bottom: 640, left: 1000, right: 1100 }, [column(942, 1366, 768)], 708, 372, 1366, 768, false, { top: 216, left: 226 }],
    ['no room beside a kept part in the middle: centred, as before', search, [{ left: 300, right: 700, top: 0, bottom: 600 }], 700, 300, 1024, 600, false, { top: null, left: null }],
    ['a field the bottom place covers: beside it at the bottom', { top: 228, bottom: 265, left: 434, right: 738 }, [], 220, 279, 820, 500, false, { top: null, left: 206 }],
    ['covered, and no room beside it at the bottom: level with it as before', { top: 228, bottom: 265, left: 150, right: 700 }, [], 220, 279, 820, 500, false, { top: null, left: null }],
    // The Modern layout: the order panel is the window's right column, the search high in the middle one.
    ['Modern 1024x768: narrowed to the room left of the order panel', modernSearch, [modernPanel(674, 1024, 768)], 708, 372, 1024, 768, false, { top: null, left: 6, width: 660 }],
    ['Modern 1366x768: moved left of the order panel', modernSearch, [modernPanel(942, 1366, 768)], 708, 372, 1366, 768, false, { top: null, left: 226 }],
    ['Modern, the KOT note low in the panel: above it, left of the panel', { top: 600, bottom: 640, left: 960, right: 1350 }, [modernPanel(942, 1366, 768)], 708, 372, 1366, 768, false, { top: 216, left: 226 }],
    ['no room beside the kept parts: the field and the main action win', search, [{ left: 300, right: 800, top: 0, bottom: 600 }, { left: 700, right: 790, top: 540, bottom: 580, main: true }], 700, 300, 1024, 600, false, { top: null, left: 6, width: 686 }],
    ['no room beside the main action either: centred, as before', search, [{ left: 300, right: 800, top: 0, bottom: 600, main: true }], 700, 300, 1024, 600, false, { top: null, left: null }],
  ])('placed: %s', (_name, field, keep, width, height, windowWidth, windowHeight, inDialog, place) => {
    expect(placePanel(field, keep, width, height, windowWidth, windowHeight, inDialog)).toEqual(place);
  });

  it.each([
    [768, 0.75, 384],
    [1080, 1, 720],
    [600, 1.3, 520],
    [400, 1.3, 346.666667],
    [60, 1.3, 48],
  ])('the keyboard\u2019s room in a window %i high at size %d is %d px', (height, scale, room) => {
    expect(keyboardRoom(height, scale)).toBeCloseTo(room, 5);
  });

  it.each([
    ['1366x768, letters: the touch size', 384, 76, 6, 48, 2.83, 50],
    ['1366x768, number pad with its bar on two lines: the touch size', 384, 110, 5, 48, 1.08, 49],
    ['1920x1080: the touch size, never more', 720, 80, 6, 48, 5.3, 51],
    ['1024x600: what the room allows', 300, 76, 6, 48, 2.3, 37],
    ['a touch size of 44: 44 and half a gap', 384, 76, 6, 44, 2, 45],
    ['no room left after the bar', 60, 76, 6, 48, 2, 0],
  ])('a row of keys on touch, %s', (_name, room, chrome, rows, touch, gap, row) => {
    expect(touchKeyRow(room, chrome, rows, touch, gap)).toBe(row);
  });

  it.each([
    ['a small window\'s touch size of 40: a finger\'s 44', 40, 44],
    ['the touch size of 48', 48, 48],
    ['no touch size from the profile (a coarse pointer alone): 48', 0, 48],
  ])('a key\'s height on touch, %s', (_name, touchSize, key) => {
    expect(keyTouchSize(touchSize)).toBe(key);
  });
});
