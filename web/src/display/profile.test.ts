// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  applyDisplayProfile,
  deriveProfile,
  FALLBACK_READINGS,
  FIRST_KEY,
  parseDisplaySettings,
  raiseRecordedMonitors,
  writeFirstDetection,
  type DisplayReadings,
  type DisplaySettings,
} from './profile';

const AUTO: DisplaySettings = { input: 'auto', density: 'auto' };
const mouse = (w: number, h: number): DisplayReadings => ({ ...FALLBACK_READINGS, viewportWidth: w, viewportHeight: h });
const touchWithMouse = (w: number, h: number, touchSeen = false): DisplayReadings => ({
  ...mouse(w, h),
  maxTouchPoints: 10,
  anyPointerCoarse: true,
  touchSeen,
});
const fingerOnly = (w: number, h: number): DisplayReadings => ({
  ...touchWithMouse(w, h),
  pointerCoarse: true,
  hoverNone: true,
  anyPointerFine: false,
});

describe('deriveProfile', () => {
  it.each<[string, DisplayReadings, DisplaySettings, Partial<ReturnType<typeof deriveProfile>>]>([
    ['1279x800', mouse(1279, 800), AUTO, { sizeClass: 'compact', deviceKind: 'compact', uiScale: 0.72 }],
    ['1280x699', mouse(1280, 699), AUTO, { sizeClass: 'compact' }],
    ['1280x700', mouse(1280, 700), AUTO, { sizeClass: 'medium', deviceKind: 'desktop', uiScale: 0.8 }],
    ['1800x950', mouse(1800, 950), AUTO, { sizeClass: 'large', uiScale: 0.9, dialogZoom: 1.24 }],
    ['1799x1200', mouse(1799, 1200), AUTO, { sizeClass: 'medium' }],
    ['1800x949', mouse(1800, 949), AUTO, { sizeClass: 'medium' }],
    ['mouse only', mouse(1366, 768), AUTO, { touch: 'none', touchTarget: 0, dialogZoom: 1 }],
    ['touch screen with mouse', touchWithMouse(1366, 768), AUTO, { touch: 'available', touchTarget: 44, deviceKind: 'desktop', uiScale: 0.8 }],
    ['touch screen with mouse, compact', touchWithMouse(1024, 768), AUTO, { touch: 'available', touchTarget: 36, deviceKind: 'compact' }],
    ['after the first finger press', touchWithMouse(1366, 768, true), AUTO, { touch: 'primary', touchTarget: 48, deviceKind: 'touch-pos', uiScale: 0.9 }],
    ['after a finger press, compact', touchWithMouse(1024, 768, true), AUTO, { touch: 'primary', touchTarget: 40, uiScale: 0.82 }],
    ['finger-only till, large', fingerOnly(1920, 1080), AUTO, { touch: 'primary', uiScale: 1, touchTarget: 48 }],
    ['touch points alone count as hardware', { ...mouse(1366, 768), maxTouchPoints: 1 }, AUTO, { touch: 'available' }],
    ['input mouse on a finger-only till', fingerOnly(1366, 768), { input: 'mouse', density: 'auto' }, { touch: 'none', touchTarget: 0, deviceKind: 'desktop' }],
    ['input touch without touch hardware', mouse(1366, 768), { input: 'touch', density: 'auto' }, { touch: 'primary', deviceKind: 'touch-pos' }],
    ['density comfortable at 1024x768', mouse(1024, 768), { input: 'auto', density: 'comfortable' }, { sizeClass: 'medium', uiScale: 0.8 }],
    ['density compact on a large screen', mouse(1920, 1080), { input: 'auto', density: 'compact' }, { sizeClass: 'compact' }],
    ['density large', mouse(1280, 720), { input: 'auto', density: 'large' }, { sizeClass: 'large' }],
    ['height 600', mouse(1366, 600), AUTO, { dialogZoom: 0.78 }],
    ['height 800', mouse(1366, 800), AUTO, { dialogZoom: 1.04 }],
    ['height 900', mouse(1366, 900), AUTO, { dialogZoom: 1.17 }],
    ['height 400', mouse(1366, 400), AUTO, { dialogZoom: 0.6 }],
    ['height 1000', mouse(1366, 1000), AUTO, { dialogZoom: 1.25 }],
  ])('%s', (_name, readings, settings, expected) => {
    expect(deriveProfile(readings, settings)).toMatchObject(expected);
  });

  it('writes the profile onto the root as plain numbers', () => {
    const root = document.createElement('html');
    applyDisplayProfile(deriveProfile(touchWithMouse(1024, 768, true), AUTO), root);
    expect([
      root.getAttribute('data-size'),
      root.getAttribute('data-touch'),
      root.getAttribute('data-device'),
      root.getAttribute('data-orientation'),
      root.style.getPropertyValue('--ui-scale'),
      root.style.getPropertyValue('--dlg-zoom'),
      root.style.getPropertyValue('--tt'),
    ]).toEqual(['compact', 'primary', 'touch-pos', 'landscape', '0.82', '1', '40px']);
    applyDisplayProfile(deriveProfile(mouse(1366, 400), AUTO), root);
    expect([root.style.getPropertyValue('--dlg-zoom'), root.style.getPropertyValue('--tt')]).toEqual(['0.6', '0px']);
  });
});

describe('display settings', () => {
  it.each<[string | null, DisplaySettings]>([
    [null, AUTO],
    ['not json', AUTO],
    ['{"input":"touch"}', { input: 'touch', density: 'auto' }],
    ['{"input":"pen","density":"large"}', { input: 'auto', density: 'large' }],
    ['[1,2]', AUTO],
    ['"touch"', AUTO],
  ])('%j reads as %j', (raw, settings) => {
    expect(parseDisplaySettings(raw)).toEqual(settings);
  });
});

describe('first detection record', () => {
  beforeEach(() => localStorage.clear());
  const readings = { ...mouse(1536, 864), screenWidth: 1536, screenHeight: 864, devicePixelRatio: 1.25 };

  it('is written on the first start only and its monitor count only goes up', () => {
    const profile = deriveProfile(readings, AUTO);
    writeFirstDetection(profile, readings, new Date('2026-03-01T10:00:00.123Z'));
    const first = JSON.parse(localStorage.getItem(FIRST_KEY)!);
    expect(first).toEqual({
      detectedAt: '2026-03-01T10:00:00.123Z',
      sizeClass: 'medium',
      touch: 'none',
      deviceKind: 'desktop',
      screen: '1536×864 @1.25x',
      monitors: 1,
    });
    writeFirstDetection({ ...profile, sizeClass: 'large' }, readings, new Date('2027-01-01T00:00:00Z'));
    expect(JSON.parse(localStorage.getItem(FIRST_KEY)!)).toEqual(first);

    raiseRecordedMonitors(2);
    expect(JSON.parse(localStorage.getItem(FIRST_KEY)!)).toEqual({ ...first, monitors: 2 });
    raiseRecordedMonitors(1);
    raiseRecordedMonitors(0);
    expect(JSON.parse(localStorage.getItem(FIRST_KEY)!).monitors).toBe(2);
  });
});
