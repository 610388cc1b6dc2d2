import {
  closeShellWindow,
  focusWindow,
  insideShell,
  isFullscreen,
  isMaximized,
  maximizeWindow,
  setShellFullscreen,
  showWindow,
  unmaximizeWindow,
} from '../shell/shell';

let windowShown = false;
let wasMaximized = false;

/** Shows and focuses the window the first time only. */
export async function showWindowOnce(): Promise<void> {
  if (windowShown) return;
  windowShown = true;
  try {
    await showWindow();
    await focusWindow();
  } catch {
    // A refused show leaves the shell's own reveal to do it.
  }
}

export async function closeWindow(): Promise<void> {
  try {
    await closeShellWindow();
  } catch {
    // Nothing the page can do.
  }
}

export async function setFullScreen(on: boolean): Promise<void> {
  try {
    if (!insideShell()) {
      if (on && !document.fullscreenElement) await document.documentElement.requestFullscreen();
      if (!on && document.fullscreenElement) await document.exitFullscreen();
      return;
    }
    if (on) {
      if (await isFullscreen()) return;
      wasMaximized = await isMaximized();
      if (wasMaximized) await unmaximizeWindow();
      await setShellFullscreen(true);
    } else {
      const was = await isFullscreen();
      await setShellFullscreen(false);
      if (was && wasMaximized) await maximizeWindow();
      wasMaximized = false;
    }
  } catch {
    // Full screen is a convenience; failures are ignored.
  }
}
