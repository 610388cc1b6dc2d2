import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { join } from 'node:path';
import WebSocket from 'ws';
import { call, startMainPc, tempState, type Running } from './harness.ts';

const pair = (port: number, code: string) =>
  call(port, 'POST', '/api/v1/devices/pair', { body: { code, deviceName: 'Till 1', platform: 'Windows · Vendaro' } });

describe('development main PC', () => {
  let pc: Running;
  let device: Record<string, string>;
  const dev = () => ({ 'X-Device-Token': device.deviceToken });

  before(async () => {
    pc = await startMainPc(['--pairing-code', 'ABCD-EFGH']);
  });
  after(async () => pc.stop());

  it('shows the fingerprint of its own certificate and a pairing code', async () => {
    const der = execFileSync('openssl', ['x509', '-outform', 'DER', '-in', join(pc.stateDir, 'cert.pem')]);
    const expected = execFileSync('sha256sum', { input: der }).toString().slice(0, 64);
    assert.equal(pc.fingerprint, expected);
    assert.match(pc.fingerprint, /^[0-9a-f]{64}$/);
    assert.equal((await call(pc.port, 'GET', '/health')).fingerprint, expected);
  });

  it('pairs a Cashier PC once per code and refuses wrong codes in the error envelope', async () => {
    const wrong = await pair(pc.port, 'ZZZZ-ZZZZ');
    assert.equal(wrong.status, 400);
    assert.equal(wrong.body.error.code, 'PAIRING_CODE_INVALID');

    const first = await pair(pc.port, 'abcd-efgh');
    assert.equal(first.status, 200);
    assert.equal(first.body.kestaPc, true);
    assert.equal(first.body.kind, 'cashier');
    assert.equal(first.body.name, 'Till 1');
    assert.equal(first.body.restaurantName, 'Saffron Table');
    assert.ok(first.body.deviceToken.length >= 32);
    device = first.body;

    assert.equal((await pair(pc.port, 'ABCD-EFGH')).status, 400, 'a code works once');
  });

  it('makes codes for kitchen PCs and phones on request', async () => {
    const control = { 'X-Dev-Control': pc.controlToken };
    assert.equal((await call(pc.port, 'POST', '/dev/pairing-codes', { body: {} })).status, 403);
    const kitchen = await call(pc.port, 'POST', '/dev/pairing-codes', { body: { kind: 'kitchen' }, headers: control });
    assert.equal((await pair(pc.port, kitchen.body.code)).body.kind, 'kitchen');
    const phone = await call(pc.port, 'POST', '/dev/pairing-codes', { body: { kind: 'phone' }, headers: control });
    const answer = await pair(pc.port, phone.body.code);
    assert.equal(answer.status, 200);
    assert.equal(answer.body.kestaPc, undefined);
  });

  it('answers only requests with a known device token', async () => {
    for (const headers of [{}, { 'X-Device-Token': 'not-a-token' }] as Record<string, string>[]) {
      const answer = await call(pc.port, 'GET', '/health', { headers });
      assert.equal(answer.status, 401);
      assert.equal(answer.body.error.code, 'DEVICE_NOT_PAIRED');
    }
    const health = await call(pc.port, 'GET', '/health', { headers: dev() });
    assert.equal(health.status, 200);
    assert.deepEqual(Object.keys(health.body).sort(), ['service', 'status', 'version']);
    assert.equal(health.body.service, 'ovo-server');
  });

  it('signs staff in, ends sessions with UNAUTHENTICATED and grants approvals', async () => {
    const staff = await call(pc.port, 'GET', '/api/v1/auth/pin-staff', { headers: dev() });
    const owner = staff.body.find((s: { isOwner: boolean }) => s.isOwner);
    assert.equal(owner.pinLength, 4);

    const wrong = await call(pc.port, 'POST', '/api/v1/auth/pin-login', { body: { staffId: owner.id, pin: '0000', remember: false }, headers: dev() });
    assert.equal(wrong.status, 401);
    assert.notEqual(wrong.body.error.code, 'UNAUTHENTICATED');

    const cashier = staff.body.find((s: { username: string }) => s.username === 'priya');
    const signIn = await call(pc.port, 'POST', '/api/v1/auth/pin-login', { body: { staffId: cashier.id, pin: '1357', remember: true }, headers: dev() });
    assert.equal(signIn.status, 200);
    assert.ok(signIn.body.rememberToken && !Number.isNaN(Date.parse(signIn.body.rememberExpiresAt)));
    const auth = { ...dev(), Authorization: `Bearer ${signIn.body.token}` };

    const denied = await call(pc.port, 'POST', '/api/v1/auth/approvals', {
      body: { permission: 'bills.refund', approverUsername: 'priya', pin: '1357', reason: 'x' },
      headers: auth,
    });
    assert.equal(denied.status, 403);
    assert.match(denied.body.error.message, /\(bills\.refund\)/);
    const approved = await call(pc.port, 'POST', '/api/v1/auth/approvals', {
      body: { permission: 'bills.refund', approverUsername: 'vikram', pin: '24680', reason: 'bills.refund' },
      headers: auth,
    });
    assert.equal(approved.status, 200);
    assert.ok(approved.body.approvalToken);

    const remembered = await call(pc.port, 'POST', '/api/v1/auth/remember-login', {
      body: { username: 'priya', token: signIn.body.rememberToken },
      headers: dev(),
    });
    assert.equal(remembered.status, 200);
    const again = await call(pc.port, 'POST', '/api/v1/auth/remember-login', {
      body: { username: 'priya', token: signIn.body.rememberToken },
      headers: dev(),
    });
    assert.equal(again.status, 200, 'a remember token serves every sign-in until it expires or is forgotten');
    assert.equal(again.body.rememberToken, undefined);

    assert.equal((await call(pc.port, 'POST', '/api/v1/auth/logout', { body: {}, headers: auth })).status, 204);
    const after = await call(pc.port, 'GET', '/api/v1/auth/me', { headers: auth });
    assert.equal(after.status, 401);
    assert.equal(after.body.error.code, 'UNAUTHENTICATED');
  });

  it('runs the event socket: auth first, then ready and events; a bad token is closed', async () => {
    const staff = await call(pc.port, 'POST', '/api/v1/auth/login', { body: { username: 'anita', password: 'anita-pass' }, headers: dev() });
    const url = `wss://127.0.0.1:${pc.port}/api/v1/events`;

    const refused = new WebSocket(url, { rejectUnauthorized: false });
    const refusal = await new Promise<string>((resolve) => refused.on('unexpected-response', (_req, res) => resolve(String(res.statusCode))));
    assert.equal(refusal, '401');

    const ws = new WebSocket(url, { rejectUnauthorized: false, headers: dev() });
    const messages: any[] = [];
    ws.on('message', (d) => messages.push(JSON.parse(d.toString())));
    await new Promise((resolve) => ws.once('open', resolve));
    ws.send(JSON.stringify({ type: 'auth', token: staff.body.token }));
    while (messages.length === 0) await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(messages[0], { type: 'ready' });
    const sent = await call(pc.port, 'POST', '/dev/events', {
      body: { type: 'event', kind: 'order.changed', id: 'o-7' },
      headers: { 'X-Dev-Control': pc.controlToken },
    });
    assert.equal(sent.body.sent, 1);
    while (messages.length < 2) await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(messages[1], { type: 'event', kind: 'order.changed', id: 'o-7' });
    ws.close();

    const bad = new WebSocket(url, { rejectUnauthorized: false, headers: dev() });
    await new Promise((resolve) => bad.once('open', resolve));
    bad.send(JSON.stringify({ type: 'auth', token: 'nope' }));
    const code = await new Promise<number>((resolve) => bad.once('close', (c) => resolve(c)));
    assert.equal(code, 4401);
  });

  it('keeps its certificate and paired devices across a restart', async () => {
    await pc.stop();
    pc = await startMainPc([], pc.stateDir);
    assert.equal((await call(pc.port, 'GET', '/health', { headers: dev() })).status, 200);
    assert.equal((await call(pc.port, 'GET', '/health')).fingerprint, pc.fingerprint);
  });
});

describe('development main PC start-up', () => {
  it('refuses a port in use and exits', async () => {
    const first = await startMainPc([], tempState());
    await assert.rejects(startMainPc(['--port', String(first.port)], tempState()).then(async (p) => {
      await p.stop();
    }), /exited/);
    await first.stop();
  });
});
