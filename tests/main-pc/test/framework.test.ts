import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { send, TestPc } from './client.ts';

describe('main PC framework', () => {
  let tpc: TestPc;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(() => tpc.reset('demo'));
  after(() => tpc.stop());

  it('tells an unknown endpoint from a missing record, and a wrong method, in the error envelope', async () => {
    const owner = await tpc.signIn('anita');
    const cases: [string, string, number, string][] = [
      ['GET', '/api/v1/no-such-thing', 404, 'UNKNOWN_ENDPOINT'],
      ['POST', '/api/v1/menu/items/it-nothing/availability', 404, 'NOT_FOUND'],
      ['GET', '/api/v1/menu/images/img-none/thumb', 404, 'NOT_FOUND'],
      ['DELETE', '/api/v1/menu', 405, 'METHOD_NOT_ALLOWED'],
    ];
    for (const [method, path, status, code] of cases) {
      const reply = await owner.call(method, path, method === 'GET' ? undefined : { isAvailable: false });
      assert.equal(reply.status, status, path);
      assert.equal(reply.body.error.code, code, path);
      assert.equal(typeof reply.body.error.message, 'string');
    }
    assert.equal((await owner.call('DELETE', '/api/v1/menu')).headers.allow, 'GET');
  });

  it('needs a session for screens, and a known device for everything', async () => {
    assert.equal((await tpc.call('GET', '/api/v1/menu')).body.error.code, 'UNAUTHENTICATED');
    assert.equal((await tpc.call('GET', '/api/v1/menu', undefined, 'not-a-session')).status, 401);
    assert.equal((await tpc.call('GET', '/api/v1/menu/images/img-samosa/thumb')).status, 200, 'photos load without the session');
    const owner = await tpc.signIn('anita');
    await tpc.dev('POST', '/dev/sessions/expire');
    assert.equal((await owner.get('/api/v1/menu')).body.error.code, 'UNAUTHENTICATED');
  });

  it('refuses a missing right by name and lets the kitchen switch stock, telling every screen', async () => {
    const cashier = await tpc.signIn('priya');
    const refused = await cashier.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false });
    assert.equal(refused.status, 403);
    assert.equal(refused.body.error.code, 'FORBIDDEN');
    assert.match(refused.body.error.message, /\(kitchen\.update\)/);

    const kitchen = await tpc.signIn('ravi');
    const socket = await tpc.listen(cashier);
    const bad = await kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: 'no' });
    assert.equal(bad.status, 422);
    assert.equal(bad.body.error.code, 'VALIDATION_FAILED');
    assert.ok(bad.body.error.fields.isAvailable);

    const done = await kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false });
    assert.equal(done.status, 200);
    assert.equal(done.body.items.find((i: { id: string }) => i.id === 'it-samosa').isAvailable, false);
    assert.deepEqual(await socket.next((m) => m.type === 'event'), { type: 'event', kind: 'menu.changed', id: 'it-samosa' });
    socket.close();
    assert.equal((await tpc.dev('GET', '/dev/notices')).length, 1, 'refused and invalid writes sent nothing');
  });

  it('starts each test from its seed: a reset forgets every change', async () => {
    const kitchen = await tpc.signIn('ravi');
    await kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false });
    await tpc.reset('demo');
    const menu = (await kitchen.get('/api/v1/menu')).body;
    assert.equal(menu.items.find((i: { id: string }) => i.id === 'it-samosa').isAvailable, true);
    assert.deepEqual(await tpc.dev('GET', '/dev/notices'), []);

    await tpc.reset('empty');
    assert.equal((await kitchen.get('/api/v1/menu')).body.items.length, 0, 'a session outlives a reset while its user exists');
    await tpc.reset('large');
    const large = (await kitchen.get('/api/v1/menu')).body;
    assert.equal(large.items.length, 400);
    assert.ok(large.items.filter((i: { variants: unknown[] }) => i.variants.length > 0).length > 100);
    const floors = (await kitchen.get('/api/v1/floors')).body;
    assert.deepEqual(floors.map((f: { tables: unknown[] }) => f.tables.length), [20, 20, 20]);
    assert.equal((await kitchen.get('/api/v1/orders?status=all')).body.length, 200);
  });

  it('injects faults per route: an error answer, a cut connection, a lost answer after the effect', async () => {
    const kitchen = await tpc.signIn('ravi');
    const path = '/api/v1/menu/items/:id/availability';
    await tpc.dev('POST', '/dev/faults', { path, status: 503, code: 'MAIN_PC_BUSY', message: 'Busy.' });
    const injected = await kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false });
    assert.deepEqual([injected.status, injected.body.error.code], [503, 'MAIN_PC_BUSY']);

    await tpc.dev('POST', '/dev/faults', { path: '/api/v1/menu/items/it-samosa/availability', drop: true });
    await assert.rejects(kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false }));
    const afterDrop = (await kitchen.get('/api/v1/menu')).body.items.find((i: { id: string }) => i.id === 'it-samosa');
    assert.equal(afterDrop.isAvailable, true, 'a dropped request has no effect');

    await tpc.dev('POST', '/dev/faults', { method: 'POST', path, loseAnswer: true, delayMs: 50 });
    await assert.rejects(kitchen.post('/api/v1/menu/items/it-samosa/availability', { isAvailable: false }));
    const afterLoss = (await kitchen.get('/api/v1/menu')).body.items.find((i: { id: string }) => i.id === 'it-samosa');
    assert.equal(afterLoss.isAvailable, false, 'a lost answer keeps its effect');
    assert.deepEqual((await tpc.dev('GET', '/dev/state')).faults, [], 'each fault was used once');
  });

  it('a fault given a device applies to that station alone', async () => {
    const kitchen = await tpc.signIn('ravi');
    const pair = async (deviceName: string) => {
      const { code } = await tpc.dev('POST', '/dev/pairing-codes', { kind: 'cashier' });
      return (await send(tpc.port, 'POST', '/api/v1/devices/pair', { code, deviceName, platform: 'test' })).body as { deviceId: string; deviceToken: string };
    };
    const [first, second] = [await pair('First till'), await pair('Second till')];
    const read = (device: { deviceToken: string }) =>
      send(tpc.port, 'GET', '/api/v1/menu', undefined, { 'X-Device-Token': device.deviceToken, Authorization: `Bearer ${kitchen.token}` });
    await tpc.dev('POST', '/dev/faults', { method: 'GET', path: '/api/v1/menu', deviceId: first.deviceId, status: 503, times: 0 });
    assert.equal((await read(second)).status, 200, "another station's request passes");
    assert.equal((await read(first)).status, 503);
    assert.equal((await read(first)).status, 503, 'until cleared');
    assert.equal((await kitchen.get('/api/v1/menu')).status, 200);
    await tpc.dev('DELETE', '/dev/faults');
  });

  it('runs on an injected clock', async () => {
    await tpc.reset('demo', { now: '2026-12-14T06:30:00.000Z', frozen: true });
    const signIn = await tpc.call('POST', '/api/v1/auth/login', { username: 'priya', password: 'priya-pass', remember: true });
    assert.equal(signIn.body.rememberExpiresAt, '2027-01-13T06:30:00.000Z');
    const remembered = { username: 'priya', token: signIn.body.rememberToken };
    await tpc.dev('POST', '/dev/clock', { advanceMs: 30 * 86_400_000 + 1 });
    const expired = await tpc.call('POST', '/api/v1/auth/remember-login', remembered);
    assert.equal(expired.body.error.code, 'REMEMBER_EXPIRED');
  });

  it('gives approvals only for a manager who holds the right, with the right PIN', async () => {
    const cashier = await tpc.signIn('priya');
    const ask = (approverUsername: string, pin: string, permission = 'bills.refund') =>
      cashier.post('/api/v1/auth/approvals', { permission, approverUsername, pin, reason: '' });
    const cases: [string, string, string, number, string | null][] = [
      ['vikram', '0000', 'bills.refund', 403, 'APPROVAL_DENIED'],
      ['priya', '1357', 'bills.refund', 403, 'APPROVAL_DENIED'],
      ['vikram', '24680', 'settings.manage', 403, 'APPROVAL_DENIED'],
      ['vikram', '24680', 'no.such_right', 422, 'VALIDATION_FAILED'],
      ['vikram', '24680', 'bills.refund', 200, null],
    ];
    for (const [who, pin, permission, status, code] of cases) {
      const reply = await ask(who, pin, permission);
      assert.equal(reply.status, status, `${who} ${permission}`);
      if (code) assert.equal(reply.body.error.code, code);
      else assert.match(reply.body.approvalToken, /^[0-9a-f]{48}$/);
    }
  });
});
