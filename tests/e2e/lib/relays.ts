import { readFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import { request } from 'node:https';
import { join } from 'node:path';
import WebSocket, { WebSocketServer } from 'ws';
import { HERE, startRelay, tempDir, type MainPcProcess, type Place } from './processes.ts';

export const RELAY = 'http://127.0.0.1:7421';
/** A request through the relay, as the page would send it. */
export async function relayApi(method: string, path: string, body?: unknown, token?: string) {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(`${RELAY}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : undefined };
}
/** A session token of a demo user (password `<username>-pass`). */
export const tokenOf = async (username: string) =>
  (await relayApi('POST', '/api/v1/auth/login', { username, password: `${username}-pass`, remember: false })).body.token as string;
const ALLOWED_ORIGINS = new Set(['app://main', 'http://localhost:1420', 'http://127.0.0.1:1420']);

export interface RelayUnderTest {
  kind: 'real' | 'stand-in';
  /** The real relay's data folder and the name it paired under. */
  dataDir?: string;
  deviceName?: string;
  /** Where it runs (the real relay): its 127.0.0.1:7421 is reached from there. */
  place?: Place;
  stop(): Promise<void>;
  /** Stops it and starts it again on the same data folder (the real relay); `kill`: killed with SIGKILL, as kill -9. */
  restart?(options?: { kill?: boolean }): Promise<void>;
  /** Empties its record of money owed, through its own routes (the real relay). */
  clearOwed?(): Promise<void>;
}

export interface PairingOptions {
  /** Where it runs: another station's network namespace, say (this file's own unless told). */
  place?: Place;
  /** The main PC's address as seen from there. */
  host?: string;
  /** A code of the main PC's (else its printed code for a Cashier PC, a new one for a Kitchen PC). */
  code?: string;
  /** The name the relay pairs under (else the host's). */
  deviceName?: string;
}

/**
 * The real relay, paired through its own /kesta/pair with the main PC's
 * fingerprint and its printed code (a Cashier PC) or a kitchen code made for
 * it. Resolves to a reason text when the relay is not built or cannot pair.
 */
export async function startPairedRealRelay(
  mainPc: MainPcProcess,
  kind: 'cashier' | 'kitchen' = 'cashier',
  options: PairingOptions = {},
): Promise<RelayUnderTest | string> {
  const { place = HERE, host = '127.0.0.1', deviceName } = options;
  const dataDir = tempDir('relay');
  let relay = await startRelay(dataDir, { place, deviceName });
  if (!relay) return 'the relay host program is not built (tests/relay-host)';
  let paired: { name: string };
  try {
    const code = options.code ?? (kind === 'cashier' ? mainPc.pairingCode : (await control(mainPc, 'POST', '/dev/pairing-codes', { kind })).code);
    const answer = await place.fetch(`${RELAY}/kesta/pair`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ host, port: mainPc.port, code, fingerprint: mainPc.fingerprint }),
    });
    if (answer.status !== 200 || !JSON.parse(answer.body).paired || JSON.parse(answer.body).kind !== kind) {
      await relay.stop();
      return `the relay cannot pair yet (POST /kesta/pair answered ${answer.status} ${answer.body})`;
    }
    paired = JSON.parse(answer.body);
  } catch (error) {
    await relay.stop();
    throw error;
  }
  return {
    kind: 'real',
    dataDir,
    deviceName: paired.name,
    place,
    stop: () => relay!.stop(),
    async restart({ kill = false } = {}) {
      await relay!.stop(kill);
      relay = await startRelay(dataDir, { place, deviceName });
    },
    async clearOwed() {
      const kept = await place.fetch(`${RELAY}/kesta/owed`);
      if (kept.status !== 200) throw new Error(`GET /kesta/owed answered ${kept.status} ${kept.body}`);
      for (const { id } of JSON.parse(kept.body).entries as { id: string }[]) {
        const gone = await place.fetch(`${RELAY}/kesta/owed?${new URLSearchParams({ id })}`, { method: 'DELETE' });
        if (gone.status !== 200) throw new Error(`DELETE /kesta/owed answered ${gone.status} ${gone.body}`);
      }
    },
  };
}

function cors(req: IncomingMessage, res: ServerResponse) {
  const origin = req.headers.origin;
  if (origin && ALLOWED_ORIGINS.has(origin)) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Vary', 'Origin');
  }
}

/**
 * A minimal stand-in for the relay, for browser tests of the page while the
 * real relay cannot pair: it pairs with the main PC itself, forwards every
 * request and the event socket with the device token, and trusts only the
 * main PC's own certificate.
 */
export async function startStandInRelay(mainPc: MainPcProcess): Promise<RelayUnderTest> {
  const ca = readFileSync(join(mainPc.stateDir, 'cert.pem'));
  const target = { host: '127.0.0.1', port: mainPc.port };
  const paired = await upstream('POST', '/api/v1/devices/pair', {}, JSON.stringify({ code: mainPc.pairingCode, deviceName: 'Stand-in', platform: 'Windows · Vendaro' }));
  const deviceToken = JSON.parse(paired.body).deviceToken as string;

  function upstream(method: string, path: string, headers: Record<string, string>, body?: Buffer | string) {
    return new Promise<{ status: number; headers: Record<string, string>; body: string }>((resolve, reject) => {
      const req = request({ ...target, method, path, ca, headers: { ...headers, 'Content-Type': 'application/json' } }, (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode!, headers: { 'content-type': String(res.headers['content-type'] ?? '') }, body: text }));
      });
      req.setTimeout(4000, () => req.destroy(new Error('time-out')));
      req.on('error', reject);
      req.end(body);
    });
  }

  const server = createServer(async (req, res) => {
    cors(req, res);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Methods': 'GET,POST,PUT,PATCH,DELETE',
        'Access-Control-Allow-Headers': 'content-type,authorization',
      });
      res.end();
      return;
    }
    if (req.url === '/kesta/status') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ paired: true, kind: 'cashier', name: 'Stand-in', restaurantName: 'Saffron Table', hosts: ['127.0.0.1'], port: mainPc.port, fingerprint: mainPc.fingerprint }));
      return;
    }
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const headers: Record<string, string> = { 'X-Device-Token': deviceToken };
    if (req.headers.authorization) headers.Authorization = req.headers.authorization;
    try {
      const answer = await upstream(req.method!, req.url!, headers, chunks.length ? Buffer.concat(chunks) : undefined);
      res.writeHead(answer.status, answer.headers['content-type'] ? { 'Content-Type': answer.headers['content-type'] } : {});
      res.end(answer.body);
    } catch (error) {
      res.writeHead(502, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ error: { code: 'MAIN_PC_UNREACHABLE', message: `Cannot reach the main PC (${(error as Error).message}).` } }));
    }
  });

  const wss = new WebSocketServer({ noServer: true });
  server.on('upgrade', (req, socket, head) => {
    if (req.url !== '/api/v1/events') return socket.destroy();
    wss.handleUpgrade(req, socket, head, (client) => {
      const pending: WebSocket.RawData[] = [];
      const up = new WebSocket(`wss://${target.host}:${target.port}/api/v1/events`, { ca, headers: { 'X-Device-Token': deviceToken } });
      client.on('message', (data) => (up.readyState === WebSocket.OPEN ? up.send(data.toString()) : pending.push(data)));
      up.on('open', () => pending.splice(0).forEach((data) => up.send(data.toString())));
      up.on('message', (data) => client.send(data.toString()));
      up.on('close', () => client.terminate());
      up.on('error', () => client.terminate());
      client.on('close', () => up.terminate());
      client.on('error', () => up.terminate());
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(7421, '127.0.0.1', () => resolve());
  });
  return {
    kind: 'stand-in',
    stop: () =>
      new Promise<void>((resolve) => {
        for (const client of wss.clients) client.terminate();
        wss.close();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

/** Development control of the main PC (events, socket drops, codes). */
export async function control(mainPc: MainPcProcess, method: string, path: string, body?: unknown): Promise<any> {
  return new Promise((resolve, reject) => {
    const ca = readFileSync(join(mainPc.stateDir, 'cert.pem'));
    // A connection of its own each time: a kept one that the main PC closes for
    // idleness just as it is reused fails the call ("socket hang up").
    const req = request(
      { host: '127.0.0.1', port: mainPc.port, method, path, ca, agent: false, headers: { 'X-Dev-Control': mainPc.controlToken, 'Content-Type': 'application/json' } },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve(text ? JSON.parse(text) : undefined));
      },
    );
    req.on('error', reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}
