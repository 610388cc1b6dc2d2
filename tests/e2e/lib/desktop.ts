import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { artifactsDir, repoRoot } from './paths.ts';
import { listens, START_WAIT, startProcess, stopProcess, tempDir, untilReady } from './processes.ts';

// The real desktop program in a private Xvfb, driven as a person would:
// the keyboard and the mouse through xdotool, pictures through imagemagick.

const DESKTOP = 'bin/ovo_desktop';
export const WINDOW_TITLE = 'Tavolen Vendaro';

/** $VENDARO_DESKTOP, else $BUILD_DIR, build/, then the newest build-* folder. */
export function desktopBinary(): string | null {
  if (process.env.VENDARO_DESKTOP) return existsSync(process.env.VENDARO_DESKTOP) ? process.env.VENDARO_DESKTOP : null;
  const candidates: string[] = [];
  if (process.env.BUILD_DIR) candidates.push(join(resolve(repoRoot, process.env.BUILD_DIR), DESKTOP));
  candidates.push(join(repoRoot, 'build', DESKTOP));
  const first = candidates.find((path) => existsSync(path));
  if (first) return first;
  const others = readdirSync(repoRoot)
    .filter((entry) => entry.startsWith('build-'))
    .map((entry) => join(repoRoot, entry, DESKTOP))
    .filter((path) => existsSync(path))
    .sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs);
  return others[0] ?? null;
}

export const hasTool = (tool: string) => {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

/** Why the desktop program cannot be driven here, or null when it can. */
export function desktopPending(): string | null {
  if (!desktopBinary()) return 'the desktop program is not built (bin/ovo_desktop)';
  if (!hasTool('xdotool') || !hasTool('import')) return 'xdotool and imagemagick are needed to drive and see the window';
  return null;
}

const SCREEN = { width: 1920, height: 1080 };

export async function startXvfb(): Promise<{ display: string; stop(): Promise<void> }> {
  const child = startProcess('Xvfb', 'Xvfb', ['-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stderr!.on('data', (d) => (output += d));
  // It writes its display number to fd 3 once it accepts clients.
  const number = new Promise<string>((resolveNumber) => {
    let text = '';
    (child.stdio[3] as NodeJS.ReadableStream).on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolveNumber(text.trim());
    });
  });
  const display = `:${await untilReady(child, 'Xvfb', () => output, number)}`;
  return { display, stop: () => stopProcess(child) };
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Whether the screen shows more than a plain window: text and pictures have many colours. */
function drawn(picture: Buffer): boolean {
  const colours = new Set<number>();
  for (let at = picture.length - SCREEN.width * SCREEN.height * 4; at < picture.length && colours.size <= 32; at += 4) {
    colours.add((picture[at] << 16) | (picture[at + 1] << 8) | picture[at + 2]);
  }
  return colours.size > 32;
}

/** Whether two pictures of the screen (xwd, 32 bits a pixel) differ in more than one pixel in a hundred. */
function moved(a: Buffer, b: Buffer): boolean {
  if (a.length !== b.length) return true;
  const pixels = SCREEN.width * SCREEN.height;
  const start = a.length - pixels * 4;
  let changed = 0;
  for (let at = start; at < a.length; at += 4) {
    if (a[at] !== b[at] || a[at + 1] !== b[at + 1] || a[at + 2] !== b[at + 2]) changed += 1;
  }
  return changed > pixels / 100;
}

export interface Desktop {
  display: string;
  /** xdotool with the program's display. */
  x(...args: string[]): string;
  /** A picture of the whole screen in artifacts/desktop-<name>.png. */
  shot(name: string): string;
  /** Polls `fn` until it gives a value other than null. */
  until<T>(what: string, fn: () => Promise<T | null> | T | null, timeoutMs: number): Promise<T>;
  /** The program's window once it is shown. */
  window(timeoutMs?: number): Promise<string>;
  /** Resolves once the program's relay listens. */
  relayListening(): Promise<void>;
  /** What the screen shows now (its pixels). */
  screen(): Buffer;
  /**
   * The window's page cannot be asked what it shows: waits until the screen
   * shows a drawn page, moved on from `from` (when given), and then stayed
   * at rest for `stillMs` (a second). A caret, a ticking clock or a pulsing
   * mark is rest.
   */
  settled(what: string, from?: Buffer, stillMs?: number): Promise<Buffer>;
  stderr(): string;
  stop(): Promise<void>;
}

/** Starts Xvfb and the program with a fresh home (its data folder inside it). */
export async function startDesktop(binary: string): Promise<Desktop> {
  const xvfb = await startXvfb();
  const home = tempDir('desktop-home');
  let stderr = '';
  const program = startProcess('desktop program', binary, [], {
    env: {
      PATH: process.env.PATH,
      HOME: home,
      LOCALAPPDATA: join(home, 'local'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      DISPLAY: xvfb.display,
      COMPUTERNAME: 'TILL-SMOKE',
      // A sanitizer build of the program keeps the run's sanitizer settings.
      ...Object.fromEntries(Object.entries(process.env).filter(([name]) => /^(ASAN|UBSAN|LSAN)_OPTIONS$/.test(name))),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  program.stderr!.on('data', (d) => (stderr += d));
  // The program's end is an answer too: a wait for its window or relay fails at once, with what it said.
  let ended = '';
  program.once('exit', (code, signal) => (ended = `the program ended (${signal ?? `exit code ${code}`})`));
  program.once('error', (error) => (ended ||= `the program could not start (${error.message})`));
  // Limited: a call that hangs (seen once the program had died) would hold the
  // whole test process, whose own time limits then never fire.
  const x = (...args: string[]) =>
    execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8', timeout: 60_000 }).trim();
  const desktop: Desktop = {
    display: xvfb.display,
    x,
    shot(name) {
      mkdirSync(artifactsDir, { recursive: true });
      const path = join(artifactsDir, `desktop-${name}.png`);
      execFileSync('import', ['-display', xvfb.display, '-window', 'root', path]);
      return path;
    },
    async until(what, fn, timeoutMs) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const value = await Promise.resolve()
          .then(fn)
          .catch((error: Error) => {
            const cause = error.cause ? ` (${String(error.cause)})` : '';
            throw new Error(`${what}: ${error.message}${cause}; ${ended || 'the program runs'}; it said: ${stderr}`, { cause: error });
          });
        if (value !== null) return value;
        if (ended) throw new Error(`${what}: ${ended}; it said: ${stderr}`);
        if (Date.now() > end) throw new Error(`${what} within ${timeoutMs} ms; program said: ${stderr}`);
        await sleep(150);
      }
    },
    window: (timeoutMs = START_WAIT) =>
      desktop.until(
        'the window was shown',
        () => {
          try {
            return x('search', '--onlyvisible', '--name', `^${WINDOW_TITLE}$`).split('\n')[0] || null;
          } catch {
            return null;
          }
        },
        timeoutMs,
      ),
    relayListening: () => desktop.until('its relay listens on 127.0.0.1:7421', async () => ((await listens(7421)) ? true : null), START_WAIT).then(() => undefined),
    screen: () => execFileSync('xwd', ['-root', '-silent', '-display', xvfb.display], { maxBuffer: 64 << 20 }),
    async settled(what, from, stillMs = 1000) {
      let last = desktop.screen();
      let since = Date.now();
      return desktop.until(
        what,
        () => {
          const now = desktop.screen();
          if (moved(last, now)) since = Date.now();
          last = now;
          return drawn(now) && (!from || moved(from, now)) && Date.now() - since >= stillMs ? now : null;
        },
        START_WAIT,
      );
    },
    stderr: () => stderr,
    async stop() {
      await stopProcess(program);
      await xvfb.stop();
    },
  };
  return desktop;
}
