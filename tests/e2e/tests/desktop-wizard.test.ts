import assert from 'node:assert/strict';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it, type TestContext } from 'node:test';
import { artifactsDir, repoRoot } from '../lib/paths.ts';
import { freePort, startMainPc, tempDir, waitForPort, type MainPcProcess } from '../lib/processes.ts';
import { control, RELAY } from '../lib/relays.ts';

// The real desktop program in a private Xvfb: its own window, its own relay
// and the embedded interface, driven by the keyboard as a person would.

const DESKTOP = 'bin/ovo_desktop';
const TITLE = 'Tavolen Vendaro';

/** $VENDARO_DESKTOP, else $BUILD_DIR, build/, then the newest build-* folder. */
function desktopBinary(): string | null {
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

const has = (tool: string) => {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

async function startXvfb(): Promise<{ display: string; stop(): void }> {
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

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('the real desktop window pairs with the main PC through its wizard', () => {
  let mainPc: MainPcProcess | null = null;
  let xvfb: { display: string; stop(): void } | null = null;
  let program: ChildProcess | null = null;
  let programErr = '';
  let pending = '';

  const skipIfPending = (t: TestContext) => {
    if (pending) t.skip(`PENDING: ${pending}`);
    return pending !== '';
  };
  const x = (...args: string[]) =>
    execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb!.display }, encoding: 'utf8' }).trim();
  const shot = (name: string) => {
    mkdirSync(artifactsDir, { recursive: true });
    const path = join(artifactsDir, `desktop-${name}.png`);
    execFileSync('import', ['-display', xvfb!.display, '-window', 'root', path]);
    console.log(`screenshot: ${path}`);
  };
  async function until<T>(what: string, fn: () => Promise<T | null> | T | null, timeoutMs: number): Promise<T> {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await fn();
      if (value !== null) return value;
      if (Date.now() > end) throw new Error(`${what} within ${timeoutMs} ms; program said: ${programErr}`);
      await sleep(150);
    }
  }

  before(async () => {
    const binary = desktopBinary();
    if (!binary) {
      pending = 'the desktop program is not built (bin/ovo_desktop)';
      return;
    }
    if (!has('xdotool') || !has('import')) {
      pending = 'xdotool and imagemagick are needed to drive and see the window';
      return;
    }
    mainPc = await startMainPc({ port: await freePort() });
    xvfb = await startXvfb();
    const home = tempDir('desktop-home');
    program = spawn(binary, [], {
      env: {
        PATH: process.env.PATH,
        HOME: home,
        LOCALAPPDATA: join(home, 'local'),
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_CACHE_HOME: join(home, 'cache'),
        DISPLAY: xvfb.display,
        COMPUTERNAME: 'TILL-SMOKE',
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    program.stderr!.on('data', (d) => (programErr += d));
    console.log(`desktop program: ${binary}`);
  });
  after(async () => {
    if (program && program.exitCode === null) {
      program.kill('SIGTERM');
      await new Promise((r) => program!.once('exit', r));
    }
    xvfb?.stop();
    await mainPc?.stop();
  });

  it('shows the wizard, pairs with the printed code and signs in with a PIN', async (t) => {
    if (skipIfPending(t)) return;
    await waitForPort(7421);
    const window = await until('the window was shown', () => {
      try {
        return x('search', '--onlyvisible', '--name', `^${TITLE}$`).split('\n')[0] || null;
      } catch {
        return null;
      }
    }, 15_000);
    assert.deepEqual(await (await fetch(`${RELAY}/kesta/status`)).json(), { paired: false });
    await sleep(1500);
    shot('wizard');

    x('windowfocus', '--sync', window);
    x('type', '--delay', '40', '127.0.0.1');
    x('key', 'Tab', 'ctrl+a');
    x('type', '--delay', '40', String(mainPc!.port));
    x('key', 'Return');
    await sleep(1500);
    shot('security-code');

    x('type', '--delay', '40', mainPc!.pairingCode.toLowerCase());
    x('key', 'Return');
    const status = await until('the station paired', async () => {
      const view = await (await fetch(`${RELAY}/kesta/status`)).json();
      return view.paired ? view : null;
    }, 20_000);
    assert.equal(status.fingerprint, mainPc!.fingerprint);
    assert.deepEqual(status.hosts, ['127.0.0.1']);
    assert.equal(status.name, 'TILL-SMOKE');
    await sleep(2500);
    shot('signin');

    // The owner is preselected and the PIN field has the focus; 4 digits sign in.
    x('type', '--delay', '60', '1234');
    await until('the main PC holds a session', async () => ((await control(mainPc!, 'GET', '/dev/state')).sessions === 1 ? true : null), 10_000);
    await sleep(1000);
    shot('signed-in');
  });
});
