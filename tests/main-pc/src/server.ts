import { createServer, type Server } from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { mkdirSync } from 'node:fs';
import type { Duplex } from 'node:stream';
import { setTimeout as sleep } from 'node:timers/promises';
import { defineAreas } from './areas/index.ts';
import { ensureCertificate } from './certificate.ts';
import { defineDev } from './dev.ts';
import { EventHub } from './events.ts';
import { Faults } from './faults.ts';
import { HttpFailure, readJson, sendError, sendJson } from './http.ts';
import type { Restaurant, StaffRecord } from './model/restaurant.ts';
import { Router } from './router.ts';
import { Answer, Api, checkAccess, Ctx, RawAnswer, replayKey, type RouteDef } from './rules.ts';
import { buildRestaurant, type SeedName } from './seeds/index.ts';
import { Store, secret, type PairingKind } from './store.ts';

export interface MainPcOptions {
  hosts: string[];
  port: number;
  stateDir: string;
  pairingCode?: string;
  pairingKind?: PairingKind;
  controlToken?: string;
  seed?: SeedName;
}

export interface MainPcInfo {
  hosts: string[];
  port: number;
  fingerprint: string;
  pairingCode: string;
  pairingKind: PairingKind;
  controlToken: string;
  seed: SeedName;
}

const DEVICE_NOT_PAIRED = new HttpFailure(
  401,
  'DEVICE_NOT_PAIRED',
  'This device is not paired with this main PC. Pair it again in Admin Control → Devices.',
);

/** What the area modules may use of the server beyond the restaurant itself. */
export interface Services {
  readonly store: Store;
  readonly events: EventHub;
  readonly faults: Faults;
  readonly restaurant: Restaurant;
  reset(seed: SeedName, now?: number, frozen?: boolean): Restaurant;
}

export class MainPc implements Services {
  readonly store: Store;
  readonly events: EventHub;
  readonly faults = new Faults();
  restaurant: Restaurant;
  private readonly servers: Server[] = [];
  private readonly router = new Router<RouteDef>();
  info!: MainPcInfo;

  constructor(private readonly options: MainPcOptions) {
    mkdirSync(options.stateDir, { recursive: true, mode: 0o700 });
    this.store = new Store(options.stateDir);
    this.restaurant = buildRestaurant(options.seed ?? 'demo');
    this.events = new EventHub((token) => this.staffOfSession(token)?.username ?? null);
    const api = new Api();
    defineAreas(api, this);
    defineDev(api, this);
    for (const route of api.routes) this.router.add(route.method, route.pattern, route);
  }

  /** A fresh restaurant from a seed; open screens are told to load everything again. */
  reset(seed: SeedName, now?: number, frozen = false): Restaurant {
    this.restaurant = buildRestaurant(seed, now, frozen);
    this.faults.clear();
    this.events.broadcast({ type: 'resync' });
    return this.restaurant;
  }

  routes() {
    return this.router.list();
  }

  async start(): Promise<MainPcInfo> {
    const { hosts, stateDir } = this.options;
    const certificate = ensureCertificate(stateDir, hosts);
    const pairingKind = this.options.pairingKind ?? 'cashier';
    const pairingCode = this.store.addCode(pairingKind, this.options.pairingCode);
    let port = this.options.port;
    for (const host of hosts) {
      const server = createServer({ key: certificate.key, cert: certificate.cert }, (req, res) => void this.handle(req, res));
      server.on('upgrade', (req, socket, head) => this.upgrade(req, socket, head));
      server.on('tlsClientError', () => undefined);
      await new Promise<void>((resolve, reject) => {
        server.once('error', reject);
        server.listen({ host, port, exclusive: true }, () => {
          server.off('error', reject);
          resolve();
        });
      });
      const address = server.address();
      if (address && typeof address === 'object') port = address.port;
      this.servers.push(server);
    }
    this.info = {
      hosts,
      port,
      fingerprint: certificate.fingerprint,
      pairingCode,
      pairingKind,
      controlToken: this.options.controlToken ?? secret(),
      seed: this.restaurant.seedName as SeedName,
    };
    return this.info;
  }

  async stop(): Promise<void> {
    this.events.close();
    await Promise.all(
      this.servers.map(
        (server) =>
          new Promise<void>((resolve) => {
            server.close(() => resolve());
            server.closeAllConnections();
          }),
      ),
    );
    this.servers.length = 0;
  }

  private device(req: IncomingMessage) {
    const token = req.headers['x-device-token'];
    return typeof token === 'string' ? this.store.devices.get(token) : undefined;
  }

  private staffOfSession(token: string): StaffRecord | null {
    const staffId = this.store.sessions.get(token);
    return (staffId && this.restaurant.staffById(staffId)) || null;
  }

  private upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(req.url ?? '/', 'https://main-pc');
    if (url.pathname !== '/api/v1/events' || !this.device(req)) {
      socket.end('HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return;
    }
    this.events.upgrade(req, socket, head);
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'https://main-pc');
    const method = req.method ?? 'GET';
    const path = url.pathname;
    try {
      // HEAD is answered as GET without the body (node leaves the body out).
      const match = this.router.match(method === 'HEAD' ? 'GET' : method, path);
      const isDev = path.startsWith('/dev/');
      if (isDev) {
        if (req.headers['x-dev-control'] !== this.info.controlToken) {
          throw new HttpFailure(403, 'FORBIDDEN', 'Development control needs its token.');
        }
      } else if (!(match.kind === 'found' && match.handler.options.access === 'open') && !this.device(req)) {
        throw DEVICE_NOT_PAIRED;
      }
      // A 404 with a code other than NOT_FOUND tells the station that this main PC lacks the endpoint.
      if (match.kind === 'none') throw new HttpFailure(404, 'UNKNOWN_ENDPOINT', `This main PC does not know ${method} ${path}.`);
      if (match.kind === 'method') {
        res.setHeader('Allow', match.allowed.join(', '));
        throw new HttpFailure(405, 'METHOD_NOT_ALLOWED', `${method} is not allowed here; use ${match.allowed.join(' or ')}.`);
      }
      const route = match.handler;
      const raw = method === 'GET' || method === 'HEAD' ? {} : await readJson(req);

      const fault = isDev ? null : this.faults.take(method, route.pattern, path, this.device(req)?.deviceId ?? null);
      if (fault && fault.delayMs > 0) await sleep(fault.delayMs);
      if (fault?.drop) {
        req.socket.destroy();
        return;
      }
      if (fault?.status) throw new HttpFailure(fault.status, fault.code, fault.message);

      const r = this.restaurant;
      const bearer = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
      const staff = bearer ? this.staffOfSession(bearer[1]) : null;
      const ctx = new Ctx(r, req, match.params, url.searchParams, raw, staff);
      if ((route.options.access ?? 'session') === 'session') void ctx.user;

      const key = replayKey(route, path, ctx);
      const earlier = key ? r.answers.get(key) : undefined;
      let answer: Answer | RawAnswer;
      if (earlier) {
        answer = new Answer(earlier.status, earlier.body);
      } else {
        checkAccess(route, ctx);
        const value = await route.handler(ctx);
        answer = value instanceof RawAnswer || value instanceof Answer ? value : new Answer(value === undefined ? 204 : 200, value);
        if (key && answer instanceof Answer) r.answers.set(key, { status: answer.status, body: answer.body });
        for (const notice of ctx.commit()) {
          r.events.push({ seq: r.events.length + 1, at: r.clock.iso(), ...notice });
          this.events.broadcast({ type: 'event', kind: notice.kind, ...(notice.id ? { id: notice.id } : {}) });
        }
      }
      if (fault?.loseAnswer) {
        req.socket.destroy();
        return;
      }
      if (answer instanceof RawAnswer) {
        res.writeHead(200, { 'Content-Type': answer.contentType, ...answer.headers });
        res.end(answer.data);
      } else if (answer.status === 204) {
        res.writeHead(204);
        res.end();
      } else {
        sendJson(res, answer.status, answer.body);
      }
    } catch (error) {
      if (error instanceof HttpFailure) sendError(res, error);
      else sendError(res, new HttpFailure(500, 'INTERNAL', `The main PC failed: ${String(error)}`));
    }
  }
}
