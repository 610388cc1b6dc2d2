import { onWindowGeometryChange, shellMonitors, type Monitor } from '../shell/shell';

export interface DisplayReadings {
  viewportWidth: number;
  viewportHeight: number;
  screenWidth: number;
  screenHeight: number;
  availWidth: number;
  availHeight: number;
  devicePixelRatio: number;
  orientation: 'landscape' | 'portrait';
  maxTouchPoints: number;
  pointerCoarse: boolean;
  anyPointerCoarse: boolean;
  anyPointerFine: boolean;
  hoverNone: boolean;
  touchSeen: boolean;
  monitors: Monitor[];
}

export interface DisplaySettings {
  input: 'auto' | 'touch' | 'mouse';
  density: 'auto' | 'compact' | 'comfortable' | 'large';
}

export type SizeClass = 'compact' | 'medium' | 'large';
export type TouchMode = 'primary' | 'available' | 'none';
export type DeviceKind = 'touch-pos' | 'compact' | 'desktop';

export interface DisplayProfile {
  sizeClass: SizeClass;
  touch: TouchMode;
  deviceKind: DeviceKind;
  orientation: 'landscape' | 'portrait';
  uiScale: number;
  dialogZoom: number;
  touchTarget: number;
}

export interface FirstDisplayDetection {
  detectedAt: string;
  sizeClass: SizeClass;
  touch: TouchMode;
  deviceKind: DeviceKind;
  screen: string;
  monitors: number;
}

export const SETTINGS_KEY = 'merivopos.display.settings';
export const FIRST_KEY = 'merivopos.display.first';

export const FALLBACK_READINGS: DisplayReadings = {
  viewportWidth: 1366,
  viewportHeight: 768,
  screenWidth: 1366,
  screenHeight: 768,
  availWidth: 1366,
  availHeight: 728,
  devicePixelRatio: 1,
  orientation: 'landscape',
  maxTouchPoints: 0,
  pointerCoarse: false,
  anyPointerCoarse: false,
  anyPointerFine: true,
  hoverNone: false,
  touchSeen: false,
  monitors: [],
};

export const DEFAULT_SETTINGS: DisplaySettings = { input: 'auto', density: 'auto' };

const round2 = (n: number) => Math.round(n * 100 + 1e-9) / 100;

export function parseDisplaySettings(raw: string | null): DisplaySettings {
  let value: unknown;
  try {
    value = raw === null ? null : JSON.parse(raw);
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
  const obj = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const input = ['auto', 'touch', 'mouse'].includes(obj.input as string) ? (obj.input as DisplaySettings['input']) : 'auto';
  const density = ['auto', 'compact', 'comfortable', 'large'].includes(obj.density as string)
    ? (obj.density as DisplaySettings['density'])
    : 'auto';
  return { input, density };
}

export function deriveProfile(r: DisplayReadings, s: DisplaySettings): DisplayProfile {
  const touchHardware = r.maxTouchPoints > 0 || r.anyPointerCoarse;
  let touch: TouchMode = !touchHardware ? 'none' : r.pointerCoarse || r.hoverNone ? 'primary' : 'available';
  if (touch === 'available' && r.touchSeen) touch = 'primary';
  if (s.input === 'touch') touch = 'primary';
  else if (s.input === 'mouse') touch = 'none';

  let sizeClass: SizeClass =
    r.viewportWidth < 1280 || r.viewportHeight < 700
      ? 'compact'
      : r.viewportWidth >= 1800 && r.viewportHeight >= 950
        ? 'large'
        : 'medium';
  if (s.density === 'compact') sizeClass = 'compact';
  else if (s.density === 'comfortable') sizeClass = 'medium';
  else if (s.density === 'large') sizeClass = 'large';

  const deviceKind: DeviceKind = touch === 'primary' ? 'touch-pos' : sizeClass === 'compact' ? 'compact' : 'desktop';
  const baseScale = { compact: 0.72, medium: 0.8, large: 0.9 }[sizeClass];
  const uiScale = round2(baseScale + (touch === 'primary' ? 0.1 : 0));
  const dialogZoom = round2(Math.min(1.25, Math.max(0.6, r.viewportHeight / 768)));
  const touchTarget =
    touch === 'none' ? 0 : touch === 'primary' ? (sizeClass === 'compact' ? 40 : 48) : sizeClass === 'compact' ? 36 : 44;
  return { sizeClass, touch, deviceKind, orientation: r.orientation, uiScale, dialogZoom, touchTarget };
}

export function applyDisplayProfile(p: DisplayProfile, root: HTMLElement = document.documentElement): void {
  root.setAttribute('data-size', p.sizeClass);
  root.setAttribute('data-touch', p.touch);
  root.setAttribute('data-orientation', p.orientation);
  root.setAttribute('data-device', p.deviceKind);
  root.style.setProperty('--ui-scale', String(p.uiScale));
  root.style.setProperty('--dlg-zoom', String(p.dialogZoom));
  root.style.setProperty('--tt', `${p.touchTarget}px`);
}

function matches(query: string): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
  } catch {
    return false;
  }
}

export function takeReadings(touchSeen: boolean, monitors: Monitor[]): DisplayReadings {
  try {
    const scr = window.screen;
    const sw0 = scr?.width || 0;
    const sh0 = scr?.height || 0;
    const viewportWidth = window.innerWidth || sw0;
    const viewportHeight = window.innerHeight || sh0;
    const screenWidth = sw0 || window.innerWidth || 0;
    const screenHeight = sh0 || window.innerHeight || 0;
    return {
      viewportWidth,
      viewportHeight,
      screenWidth,
      screenHeight,
      availWidth: scr?.availWidth || screenWidth,
      availHeight: scr?.availHeight || screenHeight,
      devicePixelRatio: window.devicePixelRatio || 1,
      orientation: viewportWidth >= viewportHeight ? 'landscape' : 'portrait',
      maxTouchPoints: navigator.maxTouchPoints || 0,
      pointerCoarse: matches('(pointer: coarse)'),
      anyPointerCoarse: matches('(any-pointer: coarse)'),
      anyPointerFine: matches('(any-pointer: fine)'),
      hoverNone: matches('(hover: none)'),
      touchSeen,
      monitors,
    };
  } catch {
    return { ...FALLBACK_READINGS, touchSeen: false, monitors: [] };
  }
}

export function screenText(r: DisplayReadings): string {
  return `${r.screenWidth}×${r.screenHeight} @${r.devicePixelRatio}x`;
}

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A refusing storage only loses the record.
  }
}

export function writeFirstDetection(p: DisplayProfile, r: DisplayReadings, now = new Date()): void {
  if (readStorage(FIRST_KEY) !== null) return;
  const record: FirstDisplayDetection = {
    detectedAt: now.toISOString(),
    sizeClass: p.sizeClass,
    touch: p.touch,
    deviceKind: p.deviceKind,
    screen: screenText(r),
    monitors: Math.max(1, r.monitors.length),
  };
  writeStorage(FIRST_KEY, JSON.stringify(record));
}

/** The recorded monitor count only ever goes up. */
export function raiseRecordedMonitors(count: number): void {
  if (count === 0) return;
  const raw = readStorage(FIRST_KEY);
  if (raw === null) return;
  try {
    const record = JSON.parse(raw) as FirstDisplayDetection;
    if (typeof record !== 'object' || record === null) return;
    if (typeof record.monitors === 'number' && record.monitors >= count) return;
    writeStorage(FIRST_KEY, JSON.stringify({ ...record, monitors: count }));
  } catch {
    // A damaged record stays as it is.
  }
}

const state = {
  started: false,
  settings: DEFAULT_SETTINGS,
  touchSeen: false,
  monitors: [] as Monitor[],
  timer: 0 as ReturnType<typeof setTimeout> | 0,
  current: null as DisplayProfile | null,
};

export function currentDisplayProfile(): DisplayProfile | null {
  return state.current;
}

export function remeasureDisplay(): DisplayProfile {
  const profile = deriveProfile(takeReadings(state.touchSeen, state.monitors), state.settings);
  state.current = profile;
  applyDisplayProfile(profile);
  return profile;
}

function schedule(fn: () => void, delay: number) {
  if (state.timer) clearTimeout(state.timer);
  state.timer = setTimeout(() => {
    state.timer = 0;
    fn();
  }, delay);
}

async function refreshMonitors(): Promise<void> {
  state.monitors = await shellMonitors();
  remeasureDisplay();
  raiseRecordedMonitors(state.monitors.length);
}

export function startDisplayProfile(): void {
  if (state.started) return;
  state.started = true;
  state.settings = parseDisplaySettings(readStorage(SETTINGS_KEY));
  const profile = remeasureDisplay();
  writeFirstDetection(profile, takeReadings(state.touchSeen, state.monitors));

  const later = () => schedule(remeasureDisplay, 200);
  window.addEventListener('resize', later);
  window.addEventListener('orientationchange', later);
  try {
    window.screen?.orientation?.addEventListener('change', later);
  } catch {
    // Not every webview has screen orientation.
  }
  const dppx = window.devicePixelRatio || 1;
  for (const query of [
    '(pointer: coarse)',
    '(any-pointer: coarse)',
    '(any-pointer: fine)',
    '(hover: none)',
    `(resolution: ${dppx}dppx)`,
  ]) {
    try {
      window.matchMedia?.(query).addEventListener('change', later);
    } catch {
      // A query that cannot be watched only loses that trigger.
    }
  }
  const onFinger = (event: PointerEvent) => {
    if (event.pointerType !== 'touch' || state.touchSeen) return;
    state.touchSeen = true;
    window.removeEventListener('pointerdown', onFinger, true);
    remeasureDisplay();
  };
  window.addEventListener('pointerdown', onFinger, { capture: true, passive: true });

  const monitorsLater = () => schedule(() => void refreshMonitors(), 250);
  void refreshMonitors();
  void onWindowGeometryChange(monitorsLater);
}
