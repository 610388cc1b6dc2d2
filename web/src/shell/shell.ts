/**
 * The one place where the page talks to the desktop shell. The shell injects
 * its bridge as `window.__VENDARO_SHELL__` before the page's scripts run:
 *   invoke(command, args) -> Promise<answer>  (rejects with the shell's text)
 *   listen(event, handler) -> Promise<unlisten> | unlisten
 * In a plain browser (development origin, tests) there is no bridge and every
 * function here falls back to what a browser can do, or does nothing.
 */

export interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen?(event: string, handler: (payload: unknown) => void): Promise<() => void> | (() => void);
}

/** Command and event names of the bridge, in one table. */
export const SHELL_COMMANDS = {
  show: 'window.show',
  setFocus: 'window.set_focus',
  close: 'window.close',
  isFullscreen: 'window.is_fullscreen',
  setFullscreen: 'window.set_fullscreen',
  isMaximized: 'window.is_maximized',
  maximize: 'window.maximize',
  unmaximize: 'window.unmaximize',
  availableMonitors: 'window.available_monitors',
  primaryMonitor: 'window.primary_monitor',
  currentMonitor: 'window.current_monitor',
  saveDialog: 'dialog.save',
  saveCsvFile: 'save_csv_file',
} as const;

export const SHELL_EVENTS = {
  moved: 'window.moved',
  resized: 'window.resized',
  scaleChanged: 'window.scale_changed',
} as const;

export interface Monitor {
  name?: string | null;
  size?: { width: number; height: number };
  position?: { x: number; y: number };
  scaleFactor?: number;
}

export interface SaveDialogOptions {
  defaultPath?: string;
  title?: string;
  filters?: { name: string; extensions: string[] }[];
}

function bridge(): ShellBridge | null {
  const candidate = (globalThis as { __VENDARO_SHELL__?: ShellBridge }).__VENDARO_SHELL__;
  return candidate && typeof candidate.invoke === 'function' ? candidate : null;
}

export function insideShell(): boolean {
  return bridge() !== null;
}

async function call<T>(command: string, args?: Record<string, unknown>): Promise<T | undefined> {
  const b = bridge();
  if (!b) return undefined;
  return (await b.invoke(command, args)) as T;
}

export const showWindow = () => call<void>(SHELL_COMMANDS.show);
export const focusWindow = () => call<void>(SHELL_COMMANDS.setFocus);
export const closeShellWindow = () => call<void>(SHELL_COMMANDS.close);
export const isFullscreen = async () => Boolean(await call<boolean>(SHELL_COMMANDS.isFullscreen));
export const setShellFullscreen = (fullscreen: boolean) => call<void>(SHELL_COMMANDS.setFullscreen, { fullscreen });
export const isMaximized = async () => Boolean(await call<boolean>(SHELL_COMMANDS.isMaximized));
export const maximizeWindow = () => call<void>(SHELL_COMMANDS.maximize);
export const unmaximizeWindow = () => call<void>(SHELL_COMMANDS.unmaximize);

/** Every monitor the shell knows: all, primary and current, merged by name. */
export async function shellMonitors(): Promise<Monitor[]> {
  if (!insideShell()) return [];
  try {
    const [all, primary, current] = await Promise.all([
      call<Monitor[]>(SHELL_COMMANDS.availableMonitors),
      call<Monitor | null>(SHELL_COMMANDS.primaryMonitor),
      call<Monitor | null>(SHELL_COMMANDS.currentMonitor),
    ]);
    const list = Array.isArray(all) ? [...all] : [];
    for (const extra of [primary, current]) {
      if (extra && !list.some((m) => m.name === extra.name)) list.push(extra);
    }
    return list;
  } catch {
    return [];
  }
}

/** Subscribes to the window's move, resize and scale events; no-op outside the shell. */
export async function onWindowGeometryChange(handler: () => void): Promise<void> {
  const b = bridge();
  if (!b || typeof b.listen !== 'function') return;
  for (const event of Object.values(SHELL_EVENTS)) {
    try {
      await b.listen(event, () => handler());
    } catch {
      // A refused listener only means no shell-driven re-measure.
    }
  }
}

export async function openSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  const path = await call<string | null>(SHELL_COMMANDS.saveDialog, { options });
  return typeof path === 'string' && path !== '' ? path : null;
}

export async function saveCsvFile(path: string, contents: string): Promise<void> {
  await call(SHELL_COMMANDS.saveCsvFile, { path, contents });
}
