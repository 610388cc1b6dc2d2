import { describe, expect, it } from 'vitest';
import { focusAfter, launcherRoom, lineParts, LAUNCHER_GAP } from './noticeRoom';

describe('the room the notice dock keeps for the keyboard launcher', () => {
  // A band along the window's bottom, right of the Modern navigation.
  const dock = { left: 56, right: 1366, top: 600, bottom: 700 };
  const at = (left: number, top: number, size = 46) => ({ left, right: left + size, top, bottom: top + size });

  it.each([
    ['no launcher', null, { left: 0, right: 0 }],
    ['a launcher not drawn', { left: 0, right: 0, top: 0, bottom: 0 }, { left: 0, right: 0 }],
    ['above the dock', at(1310, 500), { left: 0, right: 0 }],
    ['below the dock (over the status bar)', at(10, 720), { left: 0, right: 0 }],
    ['at the right corner', at(1310, 640), { left: 0, right: 1366 - 1310 + LAUNCHER_GAP }],
    ['beside its left end, over the navigation', at(10, 640), { left: 0, right: 0 }],
    ['at the left, inside the dock', at(70, 640), { left: 70 + 46 - 56 + LAUNCHER_GAP, right: 0 }],
    ['partly over its top edge', at(1310, 580), { left: 0, right: 1366 - 1310 + LAUNCHER_GAP }],
  ])('%s', (_name, launcher, room) => {
    expect(launcherRoom(dock, launcher)).toEqual(room);
  });
});

describe('a folded line in parts, each amount apart', () => {
  it.each([
    ['no amount', 'The record has a fault', [['The record has a fault', false]]],
    [
      'one amount',
      'Old QR ₹2,081.00 must not be paid · B17',
      [
        ['Old QR ', false],
        ['₹2,081.00', true],
        [' must not be paid · B17', false],
      ],
    ],
    ['an amount first', '₹500.00 card recorded', [['₹500.00', true], [' card recorded', false]]],
    [
      'two amounts, a lakh and a minus',
      'Return ₹1,00,000.00 of −₹50.00',
      [
        ['Return ', false],
        ['₹1,00,000.00', true],
        [' of ', false],
        ['−₹50.00', true],
      ],
    ],
    ['a bill number stays words', 'Check bill ST/2026-27/00161', [['Check bill ST/2026-27/00161', false]]],
  ] as const)('%s', (_name, line, parts) => {
    expect(lineParts(line).map((p) => [p.text, p.amount])).toEqual(parts);
    expect(lineParts(line).map((p) => p.text).join('')).toBe(line);
  });
});

describe('the focus when its control went with a notice', () => {
  it.each([
    ['the notice now at its place', 1, [true, true, true], 1],
    ['the last one went: the one before', 2, [true, true], 1],
    ['the next with a control', 0, [false, true], 1],
    ['none after: the nearest before', 2, [true, false, false], 0],
    ['no notice has a control: the fold button', 0, [false], -1],
  ])('%s', (_name, index, withControl, to) => {
    expect(focusAfter(index, withControl)).toBe(to);
  });
});
