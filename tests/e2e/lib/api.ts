import { randomUUID } from 'node:crypto';
import { HERE, type Place } from './processes.ts';
import { RELAY } from './relays.ts';

export interface Reply<T = any> {
  status: number;
  body: T;
}

/**
 * A signed-in member of staff speaking to the main PC through the relay, as a
 * second screen of this station would; through another station's relay with
 * its `place` (station.other.place), as another till.
 */
export interface StaffApi {
  token: string;
  call(method: string, path: string, body?: unknown): Promise<Reply>;
  get(path: string): Promise<Reply>;
  post(path: string, body?: unknown): Promise<Reply>;
  /** The answer's body; a status of 300 or more fails the test. */
  ok(method: string, path: string, body?: unknown): Promise<any>;
}

export async function staffApi(username: string, place: Place = HERE): Promise<StaffApi> {
  const login = await place.fetch(`${RELAY}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password: `${username}-pass`, remember: false }),
  });
  if (login.status !== 200) throw new Error(`sign-in of ${username}: ${login.status} ${login.body}`);
  const { token } = JSON.parse(login.body) as { token: string };
  const call = async (method: string, path: string, body?: unknown): Promise<Reply> => {
    const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const answer = await place.fetch(RELAY + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: answer.status, body: answer.body ? JSON.parse(answer.body) : undefined };
  };
  const ok = async (method: string, path: string, body?: unknown) => {
    const reply = await call(method, path, body);
    if (reply.status >= 300) throw new Error(`${method} ${path}: ${reply.status} ${JSON.stringify(reply.body)}`);
    return reply.body;
  };
  return { token, call, get: (path) => call('GET', path), post: (path, body = {}) => call('POST', path, body), ok };
}

/** Opens an order and fails the test unless the main PC took it. */
export async function openOrder(api: StaffApi, body: Record<string, unknown>): Promise<any> {
  const reply = await api.post('/api/v1/orders', { requestId: randomUUID(), ...body });
  if (reply.status !== 200) throw new Error(`open order: ${reply.status} ${JSON.stringify(reply.body)}`);
  return reply.body;
}
