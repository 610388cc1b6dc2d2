import { spawn, spawnSync, type ChildProcess, type SpawnOptions } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after } from 'node:test';
import { mainPcDir, relayHostBinary, webDir } from './paths.ts';

export const tempDir = (prefix: string) => mkdtempSync(join(tmpdir(), `vendaro-e2e-${prefix}-`));

/**
 * How long a process the tests start may take to be ready. A loaded machine
 * takes many times its usual second or two; a process that ends before it is
 * ready fails the wait at once instead.
 */
export const START_WAIT = 120_000;

// Every process and browser this test file started and has not seen end.
// Once the file's tests are over they are all stopped, whatever failed on the
// way (a `before` that threw included), and whatever is left when the test
// process exits is killed: one left running would keep the file from ending.
const running = new Map<ChildProcess, string>();
const closers = new Set<() => Promise<unknown>>();

after(async () => {
  await Promise.all([...closers].map((close) => close().catch(() => undefined)));
  await Promise.all([...running.keys()].map((child) => stopProcess(child)));
});
process.once('exit', () => {
  for (const child of running.keys()) killGroup(child, 'SIGKILL');
});

/** Closes something (a browser) when the file's tests are over, unless `close` ran before. */
export function closeAtEnd<T>(close: () => Promise<T>): () => Promise<T | void> {
  let done: Promise<T | void> | null = null;
  const once = () => (done ??= (closers.delete(once), close()));
  closers.add(once);
  return once;
}

/**
 * Starts a process in a process group of its own, so that stopping it also
 * reaches what it started (WebKit's helpers, esbuild, a CUPS filter), and
 * keeps it for the clean-up at the end of the file.
 */
export function startProcess(name: string, command: string, args: string[], options: SpawnOptions = {}): ChildProcess {
  const child = spawn(command, args, { ...options, detached: true });
  running.set(child, name);
  child.once('exit', () => {
    running.delete(child);
    // What it started goes with it, at once: later its group's number may be another's.
    killGroup(child, 'SIGKILL');
  });
  child.once('error', () => {
    if (child.pid === undefined) running.delete(child);
  });
  return child;
}

function killGroup(child: ChildProcess, signal: NodeJS.Signals): void {
  if (child.pid === undefined) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // The group is gone already.
  }
}

/** What is still running of what this file started (for a report). */
export function stillRunning(): { pid: number; name: string }[] {
  return [...running].map(([child, name]) => ({ pid: child.pid!, name }));
}

/** Stops a process and its group: SIGTERM, then SIGKILL after 5 s (`kill`: SIGKILL at once, as kill -9). */
export function stopProcess(child: ChildProcess, kill = false): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      // The test process must not wait on its pipes any longer.
      for (const stream of child.stdio) stream?.destroy();
      resolve();
    };
    const timer = setTimeout(() => killGroup(child, 'SIGKILL'), 5000);
    if (child.pid === undefined || child.exitCode !== null || child.signalCode !== null) return done();
    child.once('exit', done);
    killGroup(child, kill ? 'SIGKILL' : 'SIGTERM');
  });
}

/**
 * Waits for a process just started to be ready: `ready` settles (an event of
 * it), or `poll` answers true (asked every 100 ms). The process ending first
 * fails the wait at once, with what it said; a process not ready within the
 * cap is stopped and the wait fails with what it said so far.
 */
export async function untilReady<T = void>(
  child: ChildProcess,
  what: string,
  output: () => string,
  ready: Promise<T> | (() => Promise<boolean> | boolean),
  capMs = START_WAIT,
): Promise<T> {
  let over = false;
  let timer: NodeJS.Timeout | undefined;
  let onExit: (code: number | null, signal: NodeJS.Signals | null) => void = () => undefined;
  let onError: (error: Error) => void = () => undefined;
  const said = () => (output().trim() ? `; it said:\n${output().trim()}` : '');
  const failed = new Promise<never>((_, reject) => {
    onExit = (code, signal) => {
      const fail = () => reject(new Error(`${what}: the process ended (${signal ?? `exit code ${code}`}) before it was ready${said()}`));
      // Its last words may still be in the pipe.
      child.once('close', fail);
      setTimeout(fail, 1000);
    };
    onError = (error) => reject(new Error(`${what}: the process could not start (${error.message})`));
    timer = setTimeout(() => reject(new Error(`${what}: not ready within ${capMs / 1000} s${said()}`)), capMs);
  });
  if (child.exitCode !== null || child.signalCode !== null) onExit(child.exitCode, child.signalCode);
  child.once('exit', onExit);
  child.once('error', onError);
  const polled = async (poll: () => Promise<boolean> | boolean): Promise<T> => {
    while (!over && !(await poll())) await new Promise((r) => setTimeout(r, 100));
    return undefined as T;
  };
  try {
    return await Promise.race([typeof ready === 'function' ? polled(ready) : ready, failed]);
  } catch (error) {
    await stopProcess(child);
    throw error;
  } finally {
    over = true;
    clearTimeout(timer);
    child.off('exit', onExit);
    child.off('error', onError);
  }
}

export async function freePort(host = '127.0.0.1'): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, host, () => {
      const port = (server.address() as { port: number }).port;
      server.close(() => resolve(port));
    });
  });
}

/** Whether something accepts connections on the port now. */
export function listens(port: number, host = '127.0.0.1'): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    const socket = connect(port, host);
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

export async function waitForPort(port: number, host = '127.0.0.1', timeoutMs = START_WAIT): Promise<void> {
  const until = Date.now() + timeoutMs;
  while (!(await listens(port, host))) {
    if (Date.now() > until) throw new Error(`nothing listens on ${host}:${port}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export interface MainPcProcess {
  port: number;
  hosts: string[];
  fingerprint: string;
  pairingCode: string;
  controlToken: string;
  stateDir: string;
  stop(): Promise<void>;
}

/** Starts the development main PC; the same state folder and port give the same main PC again. */
export async function startMainPc(options: { stateDir?: string; port?: number; hosts?: string[]; controlToken?: string } = {}): Promise<MainPcProcess> {
  const stateDir = options.stateDir ?? tempDir('main-pc');
  const hosts = options.hosts ?? ['127.0.0.1'];
  const args = ['--import', 'tsx', 'src/main.ts', '--state', stateDir, '--port', String(options.port ?? 0)];
  for (const host of hosts) args.push('--host', host);
  if (options.controlToken) args.push('--control-token', options.controlToken);
  const child = startProcess('main PC', process.execPath, args, { cwd: mainPcDir, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  // It prints what a test needs to know of it as one JSON line once it listens.
  const announced = new Promise<Record<string, unknown>>((resolve) => {
    createInterface({ input: child.stdout! }).on('line', (line) => {
      if (line.startsWith('{')) resolve(JSON.parse(line));
    });
  });
  const info = await untilReady(child, 'the development main PC', () => stderr, announced);
  return {
    port: info.port as number,
    hosts,
    fingerprint: info.fingerprint as string,
    pairingCode: info.pairingCode as string,
    controlToken: info.controlToken as string,
    stateDir,
    stop: () => stopProcess(child),
  };
}

let builtDir: string | null = null;

/**
 * Builds the interface with the harness page into a folder of this test
 * process, so test runs of several people in one checkout never share output.
 */
export function buildWeb(): string {
  if (builtDir) return builtDir;
  // run-tests.sh builds once for all files; a file run alone builds its own.
  const shared = process.env.E2E_WEB_DIR;
  if (shared && existsSync(join(shared, 'index.html'))) return (builtDir = shared);
  const outDir = tempDir('web');
  const result = spawnSync(
    join(webDir, 'node_modules/.bin/vite'),
    ['build', '--mode', 'e2e', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn', '--bypass-lock'],
    { cwd: webDir, encoding: 'utf8' },
  );
  if (result.status !== 0) throw new Error(`web build failed: ${result.stderr}${result.stdout}`);
  builtDir = outDir;
  process.once('exit', () => rmSync(outDir, { recursive: true, force: true }));
  return outDir;
}

export const PAGE_ORIGIN = 'http://127.0.0.1:1420';

/**
 * Where a process runs: this file's network namespace, or another station's
 * (lib/netns.ts), whose loopback the test process cannot reach itself.
 */
export interface Place {
  /** Added to the names of the processes started there. */
  label?: string;
  /** The command line that runs `command` there. */
  command(command: string, args: string[]): [string, string[]];
  listens(port: number, host?: string): Promise<boolean>;
  /** A request made from there, on a connection of its own. */
  fetch(url: string, init?: { method?: string; headers?: Record<string, string>; body?: string }): Promise<{ status: number; body: string }>;
}

const named = (what: string, place: Place) => (place.label ? `${what} (${place.label})` : what);

/** This file's own network namespace. */
export const HERE: Place = {
  command: (command, args) => [command, args],
  listens,
  async fetch(url, init = {}) {
    const answer = await fetch(url, init);
    return { status: answer.status, body: await answer.text() };
  },
};

/** Serves the built interface on the development origin (127.0.0.1:1420). */
export async function startWebServer(place: Place = HERE): Promise<{ stop(): Promise<void> }> {
  const outDir = buildWeb();
  // Vite allows one preview per project on a machine; each test file has a
  // network namespace of its own, so the port cannot clash.
  const child = startProcess(named('web server', place), ...place.command(join(webDir, 'node_modules/.bin/vite'), ['preview', '--outDir', outDir, '--bypass-lock']), {
    cwd: webDir,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout!.on('data', (d) => (output += d));
  child.stderr!.on('data', (d) => (output += d));
  await untilReady(child, 'the web server (vite preview)', () => output, () => place.listens(1420));
  return { stop: () => stopProcess(child) };
}

export interface RelayProcess {
  dataDir: string;
  stderr: () => string;
  /** `kill`: SIGKILL at once, with nothing finished. */
  stop(kill?: boolean): Promise<void>;
}

/**
 * Starts the real relay on 127.0.0.1:7421 (test host program), or null when
 * it is not built. `deviceName` is the name it pairs under (else the host's).
 */
export async function startRelay(dataDir = tempDir('relay'), options: { place?: Place; deviceName?: string } = {}): Promise<RelayProcess | null> {
  const binary = relayHostBinary();
  if (!binary) return null;
  const place = options.place ?? HERE;
  const env = options.deviceName ? { ...process.env, COMPUTERNAME: options.deviceName } : process.env;
  const child = startProcess(named('relay', place), ...place.command(binary, [dataDir]), { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  await untilReady(child, 'the relay', () => stderr, () => place.listens(7421));
  return { dataDir, stderr: () => stderr, stop: (kill = false) => stopProcess(child, kill) };
}
