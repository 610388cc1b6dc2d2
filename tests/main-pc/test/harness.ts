import { spawn, type ChildProcess } from 'node:child_process';
import { request } from 'node:https';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');

export interface Running {
  child: ChildProcess;
  port: number;
  fingerprint: string;
  pairingCode: string;
  controlToken: string;
  stateDir: string;
  stop(): Promise<void>;
}

export const tempState = () => mkdtempSync(join(tmpdir(), 'main-pc-test-'));

export async function startMainPc(args: string[] = [], stateDir = tempState()): Promise<Running> {
  const child = spawn(process.execPath, ['--import', 'tsx', join(root, 'src/main.ts'), '--port', '0', '--state', stateDir, ...args], {
    cwd: root,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  const lines = createInterface({ input: child.stdout! });
  const info = await new Promise<Record<string, unknown>>((resolve, reject) => {
    lines.on('line', (line) => {
      if (line.startsWith('{')) resolve(JSON.parse(line));
    });
    child.once('exit', (code) => reject(new Error(`main PC exited with ${code}: ${stderr}`)));
  });
  return {
    child,
    port: info.port as number,
    fingerprint: info.fingerprint as string,
    pairingCode: info.pairingCode as string,
    controlToken: info.controlToken as string,
    stateDir,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}

export interface Answer {
  status: number;
  body: any;
  fingerprint: string;
}

export function call(
  port: number,
  method: string,
  path: string,
  options: { body?: unknown; headers?: Record<string, string> } = {},
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const payload = options.body === undefined ? undefined : JSON.stringify(options.body);
    const req = request(
      {
        host: '127.0.0.1',
        port,
        method,
        path,
        rejectUnauthorized: false,
        headers: { ...(payload ? { 'Content-Type': 'application/json' } : {}), ...options.headers },
      },
      (res) => {
        const fingerprint = (res.socket as import('node:tls').TLSSocket)
          .getPeerCertificate()
          .fingerprint256.replace(/:/g, '')
          .toLowerCase();
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => {
          let body: unknown = text;
          try {
            body = text ? JSON.parse(text) : undefined;
          } catch {
            body = text;
          }
          resolve({ status: res.statusCode!, body, fingerprint });
        });
      },
    );
    req.on('error', reject);
    req.end(payload);
  });
}
