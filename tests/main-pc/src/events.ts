import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';

export interface SocketRecord {
  openedAt: number;
  authToken: string | null;
  user: string | null;
}

const AUTH_WAIT_MS = 10_000;

/** The change-notice socket: {"type":"auth"} first, then ready/resync/event. */
export class EventHub {
  private readonly wss = new WebSocketServer({ noServer: true });
  private readonly live = new Set<WebSocket>();
  private readonly authed = new Set<WebSocket>();
  readonly history: SocketRecord[] = [];
  /** When false, sockets are accepted but never told "ready" (to test reconnection). */
  sendReady = true;

  /** `signedIn` names the user of a session token, or null. */
  constructor(private readonly signedIn: (token: string) => string | null) {}

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws));
  }

  private accept(ws: WebSocket): void {
    const record: SocketRecord = { openedAt: Date.now(), authToken: null, user: null };
    this.history.push(record);
    this.live.add(ws);
    const timer = setTimeout(() => ws.close(4401, 'auth expected'), AUTH_WAIT_MS);
    ws.once('message', (data, isBinary) => {
      clearTimeout(timer);
      let message: { type?: unknown; token?: unknown } = {};
      try {
        message = isBinary ? {} : JSON.parse(data.toString());
      } catch {
        message = {};
      }
      const token = typeof message.token === 'string' ? message.token : '';
      record.authToken = token;
      const user = message.type === 'auth' ? this.signedIn(token) : null;
      if (!user) {
        ws.send(JSON.stringify({ type: 'error', code: 'UNAUTHENTICATED', message: 'Sign in again.' }));
        ws.close(4401, 'unauthenticated');
        return;
      }
      record.user = user;
      this.authed.add(ws);
      if (this.sendReady) ws.send(JSON.stringify({ type: 'ready' }));
    });
    ws.on('close', () => {
      clearTimeout(timer);
      this.live.delete(ws);
      this.authed.delete(ws);
    });
    ws.on('error', () => undefined);
  }

  broadcast(message: Record<string, unknown>): number {
    const text = JSON.stringify(message);
    for (const ws of this.authed) ws.send(text);
    return this.authed.size;
  }

  dropAll(): number {
    const count = this.live.size;
    for (const ws of this.live) ws.terminate();
    return count;
  }

  counts() {
    return { open: this.live.size, authenticated: this.authed.size };
  }

  close(): void {
    this.dropAll();
    this.wss.close();
  }
}
