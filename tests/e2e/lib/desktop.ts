import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { artifactsDir, repoRoot } from './paths.ts';
import { tempDir } from './processes.ts';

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

export async function startXvfb(): Promise<{ display: string; stop(): void }> {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise<string>((resolveNumber, reject) => {
    let text = '';
    (child.stdio[3] as NodeJS.ReadableStream).on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolveNumber(text.trim());
    });
    child.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { display: `:${number}`, stop: () => child.kill('SIGTERM') };
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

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
  stderr(): string;
  stop(): Promise<void>;
}

/** Starts Xvfb and the program with a fresh home (its data folder inside it). */
export async function startDesktop(binary: string): Promise<Desktop> {
  const xvfb = await startXvfb();
  const home = tempDir('desktop-home');
  let stderr = '';
  const program: ChildProcess = spawn(binary, [], {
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
        const value = await fn();
        if (value !== null) return value;
        if (Date.now() > end) throw new Error(`${what} within ${timeoutMs} ms; program said: ${stderr}`);
        await sleep(150);
      }
    },
    window: (timeoutMs = 60_000) =>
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
    stderr: () => stderr,
    async stop() {
      if (program.exitCode === null && program.signalCode === null) {
        program.kill('SIGTERM');
        await new Promise((r) => program.once('exit', r));
      }
      xvfb.stop();
    },
  };
  return desktop;
}
