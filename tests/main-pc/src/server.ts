import { randomBytes } from 'node:crypto';
import { createServer, type Server } from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { mkdirSync } from 'node:fs';
import { ensureCertificate } from './certificate.ts';
import { EventHub } from './events.ts';
import { HttpFailure, readJson, sendEmpty, sendError, sendJson, text } from './http.ts';
import { MENU, RESTAURANT, STAFF, imageSvg } from './seed.ts';
import { Store, findStaff, publicUser, secret, type PairingKind } from './store.ts';

export const SERVER_VERSION = '4.2.0-dev';

export interface MainPcOptions {
  hosts: string[];
  port: number;
  stateDir: string;
  pairingCode?: string;
  pairingKind?: PairingKind;
  controlToken?: string;
}

export interface MainPcInfo {
  hosts: string[];
  port: number;
  fingerprint: string;
  pairingCode: string;
  pairingKind: PairingKind;
  controlToken: string;
}

type Handler = (req: IncomingMessage, res: ServerResponse, url: URL) => Promise<void> | void;

const DEVICE_NOT_PAIRED = new HttpFailure(
  401,
  'DEVICE_NOT_PAIRED',
  'This device is not paired with this main PC. Pair it again in Admin Control → Devices.',
);
const UNAUTHENTICATED = new HttpFailure(401, 'UNAUTHENTICATED', 'Your session has ended. Please sign in again.');

export class MainPc {
  readonly store: Store;
  readonly events: EventHub;
  private readonly servers: Server[] = [];
  private readonly routes = new Map<string, Handler>();
  info!: MainPcInfo;

  constructor(private readonly options: MainPcOptions) {
    mkdirSync(options.stateDir, { recursive: true, mode: 0o700 });
    this.store = new Store(options.stateDir);
    this.events = new EventHub(this.store);
    this.defineRoutes();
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

  private sessionUser(req: IncomingMessage) {
    const header = req.headers.authorization ?? '';
    const match = /^Bearer (.+)$/.exec(header);
    const user = match ? this.store.sessions.get(match[1]) : undefined;
    if (!user) throw UNAUTHENTICATED;
    return { user, token: match![1] };
  }

  private upgrade(req: IncomingMessage, socket: import('node:stream').Duplex, head: Buffer): void {
    const url = new URL(req.url ?? '/', 'https://main-pc');
    if (url.pathname !== '/api/v1/events' || !this.device(req)) {
      socket.end('HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return;
    }
    this.events.upgrade(req, socket, head);
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'https://main-pc');
    try {
      const key = `${req.method} ${url.pathname}`;
      if (url.pathname.startsWith('/dev/')) {
        if (req.headers['x-dev-control'] !== this.info.controlToken) {
          throw new HttpFailure(403, 'FORBIDDEN', 'Development control needs its token.');
        }
      } else if (key !== 'POST /api/v1/devices/pair' && !this.device(req)) {
        throw DEVICE_NOT_PAIRED;
      }
      const handler = this.routes.get(key) ?? this.matchPattern(req.method ?? '', url.pathname);
      if (!handler) throw new HttpFailure(404, 'NOT_FOUND', 'There is nothing at this address.');
      await handler(req, res, url);
    } catch (error) {
      if (error instanceof HttpFailure) sendError(res, error);
      else sendError(res, new HttpFailure(500, 'INTERNAL', `The main PC failed: ${String(error)}`));
    }
  }

  private matchPattern(method: string, path: string): Handler | undefined {
    if (method !== 'GET') return undefined;
    const menuImage = /^\/api\/v1\/menu\/images\/([^/]+)\/thumb$/.exec(path);
    if (menuImage) {
      const id = decodeURIComponent(menuImage[1]);
      const item = MENU.items.find((i) => i.imageId === id);
      if (!item) return () => { throw new HttpFailure(404, 'NOT_FOUND', 'No such image.'); };
      return (_req, res) => this.sendSvg(res, imageSvg(item.name.slice(0, 1), (id.length * 47) % 360));
    }
    const logo = /^\/api\/v1\/branding\/logo\/(main|thumb)$/.exec(path);
    if (logo) return (_req, res) => this.sendSvg(res, imageSvg('ST', 28));
    return undefined;
  }

  private sendSvg(res: ServerResponse, svg: string) {
    res.writeHead(200, { 'Content-Type': 'image/svg+xml', 'Cache-Control': 'max-age=3600' });
    res.end(svg);
  }

  private defineRoutes(): void {
    const r = this.routes;
    const store = () => this.store;

    r.set('GET /health', (_req, res) => sendJson(res, 200, { status: 'ok', service: 'ovo-server', version: SERVER_VERSION }));

    r.set('POST /api/v1/devices/pair', async (req, res) => {
      const body = await readJson(req);
      const entry = store().takeCode(text(body.code));
      if (!entry) {
        throw new HttpFailure(
          400,
          'PAIRING_CODE_INVALID',
          'This pairing code is wrong or has expired. Make a new one in Admin Control → Devices.',
        );
      }
      const name = text(body.deviceName) || 'Unnamed PC';
      if (entry.kind === 'phone') {
        const device = store().addDevice('phone', name, text(body.platform));
        sendJson(res, 200, { deviceId: device.deviceId, kind: 'phone', name, deviceToken: device.token });
        return;
      }
      const device = store().addDevice(entry.kind, name, text(body.platform));
      sendJson(res, 200, {
        kestaPc: true,
        deviceId: device.deviceId,
        kind: entry.kind,
        name,
        restaurantName: RESTAURANT.name,
        deviceToken: device.token,
      });
    });

    r.set('GET /api/v1/auth/pin-staff', (_req, res) =>
      sendJson(
        res,
        200,
        STAFF.map((s) => ({ ...publicUser(s), pinLength: s.pin.length, isOwner: s.isOwner, isAdmin: s.isAdmin })),
      ),
    );

    r.set('POST /api/v1/auth/pin-login', async (req, res) => {
      const body = await readJson(req);
      const user = findStaff((s) => s.id === text(body.staffId));
      if (!user || user.pin !== text(body.pin)) {
        throw new HttpFailure(401, 'INVALID_CREDENTIALS', 'Wrong PIN. Try again.');
      }
      sendJson(res, 200, store().signIn(user, body.remember === true));
    });

    r.set('POST /api/v1/auth/login', async (req, res) => {
      const body = await readJson(req);
      const user = findStaff((s) => s.username === text(body.username).trim());
      if (!user || user.password !== text(body.password)) {
        throw new HttpFailure(401, 'INVALID_CREDENTIALS', 'Wrong user name or password.');
      }
      sendJson(res, 200, store().signIn(user, body.remember === true));
    });

    r.set('POST /api/v1/auth/remember-login', async (req, res) => {
      const body = await readJson(req);
      const remembered = store().rememberTokens.get(text(body.token));
      const user = remembered && findStaff((s) => s.username === remembered.username);
      if (!remembered || !user || remembered.username !== text(body.username) || Date.parse(remembered.expiresAt) < Date.now()) {
        throw new HttpFailure(401, 'REMEMBER_EXPIRED', 'The saved sign-in has expired. Sign in with your PIN.');
      }
      // The token stays valid for its 30 days: the station keeps it and signs in with it again.
      sendJson(res, 200, store().signIn(user, false));
    });

    r.set('POST /api/v1/auth/remember-forget', async (req, res) => {
      const body = await readJson(req);
      store().rememberTokens.delete(text(body.token));
      sendEmpty(res);
    });

    r.set('POST /api/v1/auth/logout', (req, res) => {
      const { token } = this.sessionUser(req);
      store().sessions.delete(token);
      sendEmpty(res);
    });

    r.set('GET /api/v1/auth/me', (req, res) => sendJson(res, 200, { user: publicUser(this.sessionUser(req).user) }));

    r.set('POST /api/v1/auth/approvals', async (req, res) => {
      const { user } = this.sessionUser(req);
      const body = await readJson(req);
      const permission = text(body.permission);
      const approver = findStaff((s) => s.username === text(body.approverUsername));
      if (!approver || approver.pin !== text(body.pin)) {
        throw new HttpFailure(403, 'APPROVAL_DENIED', 'Wrong manager user name or PIN.');
      }
      if (!approver.permissions.includes(permission)) {
        throw new HttpFailure(403, 'APPROVAL_DENIED', `${approver.fullName} may not approve this (${permission}).`);
      }
      const approvalToken = secret();
      store().approvals.set(approvalToken, { permission, approver: approver.username });
      void user;
      sendJson(res, 200, { approvalToken, approver: publicUser(approver) });
    });

    r.set('GET /api/v1/branding', (_req, res) =>
      sendJson(res, 200, { logoUpdatedAt: RESTAURANT.logoUpdatedAt, dashboardUpdatedAt: null }),
    );

    r.set('GET /api/v1/menu', (req, res) => {
      this.sessionUser(req);
      sendJson(res, 200, MENU);
    });

    r.set('POST /api/v1/client-errors', async (req, res) => {
      this.sessionUser(req);
      store().clientErrors.push(await readJson(req));
      sendEmpty(res);
    });

    // Development control, for the tests and the demo.
    r.set('GET /dev/state', (_req, res) =>
      sendJson(res, 200, {
        sockets: this.events.counts(),
        socketHistory: this.events.history,
        devices: [...store().devices.values()].map(({ token: _t, ...d }) => d),
        sessions: store().sessions.size,
        clientErrors: store().clientErrors,
      }),
    );
    r.set('POST /dev/pairing-codes', async (req, res) => {
      const body = await readJson(req);
      const kind = (['cashier', 'kitchen', 'phone'].includes(text(body.kind)) ? text(body.kind) : 'cashier') as PairingKind;
      sendJson(res, 200, { code: store().addCode(kind), kind });
    });
    r.set('POST /dev/events', async (req, res) => {
      const body = await readJson(req);
      sendJson(res, 200, { sent: this.events.broadcast(body) });
    });
    r.set('POST /dev/events/drop', (_req, res) => sendJson(res, 200, { dropped: this.events.dropAll() }));
    r.set('POST /dev/events/mode', async (req, res) => {
      const body = await readJson(req);
      this.events.sendReady = body.ready !== false;
      sendJson(res, 200, { ready: this.events.sendReady });
    });
    r.set('POST /dev/sessions/expire', (_req, res) => {
      store().sessions.clear();
      sendJson(res, 200, { sessions: 0 });
    });
    r.set('POST /dev/devices/forget', (_req, res) => {
      store().removeDevices();
      sendJson(res, 200, { devices: 0 });
    });
  }
}

export const randomControlToken = () => randomBytes(16).toString('hex');
