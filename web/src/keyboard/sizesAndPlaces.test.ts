import { afterEach, describe, expect, it } from 'vitest';
import { autoPanelTop, besidePanel, clampPoint, clearance, dockedBottom, launcherGap, parseStoredPoint } from './placement';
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
});
