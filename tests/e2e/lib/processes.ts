import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { mainPcDir, relayHostBinary, webDir } from './paths.ts';

export const tempDir = (prefix: string) => mkdtempSync(join(tmpdir(), `vendaro-e2e-${prefix}-`));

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

export async function waitForPort(port: number, host = '127.0.0.1', timeoutMs = 15_000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const ok = await new Promise<boolean>((resolve) => {
      const socket = connect(port, host);
      socket.once('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (ok) return;
    if (Date.now() > until) throw new Error(`nothing listens on ${host}:${port}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function stopChild(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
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
  const child = spawn(process.execPath, args, { cwd: mainPcDir, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  const info = await new Promise<Record<string, unknown>>((resolve, reject) => {
    createInterface({ input: child.stdout! }).on('line', (line) => {
      if (line.startsWith('{')) resolve(JSON.parse(line));
    });
    child.once('exit', (code) => reject(new Error(`main PC exited with ${code}: ${stderr}`)));
  });
  return {
    port: info.port as number,
    hosts,
    fingerprint: info.fingerprint as string,
    pairingCode: info.pairingCode as string,
    controlToken: info.controlToken as string,
    stateDir,
    stop: () => stopChild(child),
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

/** Serves the built interface on the development origin (127.0.0.1:1420). */
export async function startWebServer(): Promise<{ stop(): Promise<void> }> {
  const outDir = buildWeb();
  // Vite allows one preview per project on a machine; each test file has a
  // network namespace of its own, so the port cannot clash.
  const child = spawn(join(webDir, 'node_modules/.bin/vite'), ['preview', '--outDir', outDir, '--bypass-lock'], {
    cwd: webDir,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout!.on('data', (d) => (output += d));
  child.stderr!.on('data', (d) => (output += d));
  try {
    await waitForPort(1420);
  } catch (error) {
    await stopChild(child);
    throw new Error(`web server did not start: ${output}`);
  }
  return { stop: () => stopChild(child) };
}

export interface RelayProcess {
  dataDir: string;
  stderr: () => string;
  stop(): Promise<void>;
}

/** Starts the real relay on 127.0.0.1:7421 (test host program), or null when it is not built. */
export async function startRelay(dataDir = tempDir('relay')): Promise<RelayProcess | null> {
  const binary = relayHostBinary();
  if (!binary) return null;
  const child = spawn(binary, [dataDir], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  await waitForPort(7421);
  return { dataDir, stderr: () => stderr, stop: () => stopChild(child) };
}
