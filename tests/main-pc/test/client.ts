/**
 * An in-process development main PC for the model's tests, spoken to over
 * real HTTPS: one per test file, reset to a named seed before each test.
 */
import { request } from 'node:https';
import WebSocket from 'ws';
import { MainPc } from '../src/server.ts';
import type { SeedName } from '../src/seeds/index.ts';
import { tempState } from './harness.ts';

export interface Reply<T = any> {
  status: number;
  body: T;
  headers: Record<string, string | string[] | undefined>;
}

const CONTROL = 'test-control-token';

export function send(port: number, method: string, path: string, body?: unknown, headers: Record<string, string> = {}): Promise<Reply> {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const req = request(
      { host: '127.0.0.1', port, method, path, rejectUnauthorized: false, agent: false, headers: { ...(payload ? { 'Content-Type': 'application/json' } : {}), ...headers } },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (d) => (text += d));
        res.on('end', () => {
          let parsed: unknown = text;
          try {
            parsed = text ? JSON.parse(text) : undefined;
          } catch {
            parsed = text;
          }
          resolve({ status: res.statusCode!, body: parsed, headers: res.headers });
        });
      },
    );
    req.on('error', reject);
    req.end(payload);
  });
}

export class Session {
  constructor(
    private readonly tpc: TestPc,
    readonly token: string,
    readonly user: { id: string; username: string; permissions: string[] },
  ) {}

  call(method: string, path: string, body?: unknown) {
    return this.tpc.call(method, path, body, this.token);
  }
  get(path: string) {
    return this.call('GET', path);
  }
  post(path: string, body: unknown = {}) {
    return this.call('POST', path, body);
  }
}

export const PINS: Record<string, string> = { anita: '1234', vikram: '24680', priya: '1357', arjun: '4321', ravi: '9090' };

export class TestPc {
  private constructor(
    readonly pc: MainPc,
    readonly port: number,
    private readonly deviceToken: string,
  ) {}

  static async start(seed: SeedName = 'demo'): Promise<TestPc> {
    const pc = new MainPc({ hosts: ['127.0.0.1'], port: 0, stateDir: tempState(), controlToken: CONTROL, seed });
    const info = await pc.start();
    const paired = await send(info.port, 'POST', '/api/v1/devices/pair', { code: info.pairingCode, deviceName: 'Test till', platform: 'test' });
    return new TestPc(pc, info.port, paired.body.deviceToken);
  }

  stop() {
    return this.pc.stop();
  }

  call(method: string, path: string, body?: unknown, token?: string): Promise<Reply> {
    const headers: Record<string, string> = { 'X-Device-Token': this.deviceToken };
    if (token) headers.Authorization = `Bearer ${token}`;
    return send(this.port, method, path, body, headers);
  }

  async dev(method: string, path: string, body?: unknown): Promise<any> {
    const reply = await send(this.port, method, path, body, { 'X-Dev-Control': CONTROL });
    if (reply.status >= 300) throw new Error(`${method} ${path}: ${reply.status} ${JSON.stringify(reply.body)}`);
    return reply.body;
  }

  reset(seed: SeedName = 'demo', options: { now?: string; frozen?: boolean } = {}) {
    return this.dev('POST', '/dev/reset', { seed, ...options });
  }

  async signIn(username: string): Promise<Session> {
    const reply = await this.call('POST', '/api/v1/auth/login', { username, password: `${username}-pass`, remember: false });
    if (reply.status !== 200) throw new Error(`sign-in of ${username}: ${JSON.stringify(reply.body)}`);
    return new Session(this, reply.body.token, reply.body.user);
  }

  /** Manager approval for `permission`, asked by `session`. */
  async approval(session: Session, permission: string, approver = 'vikram'): Promise<string> {
    const reply = await session.post('/api/v1/auth/approvals', { permission, approverUsername: approver, pin: PINS[approver], reason: '' });
    if (reply.status !== 200) throw new Error(`approval: ${JSON.stringify(reply.body)}`);
    return reply.body.approvalToken;
  }

  /** An event socket signed in as `session`, collecting what it receives. */
  async listen(session: Session): Promise<{ messages: any[]; next(pred: (m: any) => boolean, ms?: number): Promise<any>; close(): void }> {
    const ws = new WebSocket(`wss://127.0.0.1:${this.port}/api/v1/events`, { rejectUnauthorized: false, headers: { 'X-Device-Token': this.deviceToken } });
    const messages: any[] = [];
    ws.on('message', (d) => messages.push(JSON.parse(d.toString())));
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    ws.send(JSON.stringify({ type: 'auth', token: session.token }));
    const next = async (pred: (m: any) => boolean, ms = 2000) => {
      const until = Date.now() + ms;
      for (;;) {
        const found = messages.find(pred);
        if (found) return found;
        if (Date.now() > until) throw new Error(`no such message; got ${JSON.stringify(messages)}`);
        await new Promise((r) => setTimeout(r, 10));
      }
    };
    await next((m) => m.type === 'ready');
    return { messages, next, close: () => ws.close() };
  }
}
