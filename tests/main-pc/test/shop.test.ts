import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('the Food Delivery App shop switches', () => {
  let tpc: TestPc;
  let owner: Session;
  let seq = 0;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo');
    owner = await tpc.signIn('anita');
    seq = (await tpc.dev('GET', '/dev/notices')).length;
  });
  after(() => tpc.stop());

  async function notices() {
    const all = await tpc.dev('GET', `/dev/notices?since=${seq}`);
    seq += all.length;
    return all.map((n: { kind: string }) => n.kind);
  }
  const put = (session: Session, body: unknown) => session.call('PUT', '/api/v1/shop/availability', body);

  it('shows the status to users who may see or switch the shop, and to no one else', async () => {
    const status = await owner.get('/api/v1/shop/status');
    assert.equal(status.status, 200);
    assert.deepEqual(status.body, {
      settings: { enabled: true, profile: { orderTypes: ['delivery', 'pickup'] } },
      offers: { delivery: true, pickup: true },
      availability: { delivery: true, pickup: true },
      autoSchedule: {},
      waitingOrders: 0,
      waitingDelivery: 0,
    });
    assert.equal((await (await tpc.signIn('priya')).get('/api/v1/shop/status')).status, 200);
    for (const username of ['arjun', 'ravi']) assert.equal((await (await tpc.signIn(username)).get('/api/v1/shop/status')).status, 403, username);
  });

  it('switches one kind, tells the screens, and a repeat changes nothing', async () => {
    assert.equal((await put(owner, { pickup: false })).status, 204);
    assert.deepEqual((await owner.get('/api/v1/shop/status')).body.availability, { delivery: true, pickup: false });
    assert.deepEqual(await notices(), ['shop.changed']);
    assert.equal((await put(owner, { pickup: false })).status, 204);
    assert.deepEqual(await notices(), []);
  });

  it('needs the switch permission of the kind pressed', async () => {
    const cashier = await tpc.signIn('priya');
    const refused = await put(cashier, { delivery: false });
    assert.equal(refused.status, 403);
    const takeawayOnly = await tpc.signIn('vikram');
    const manager = tpc.pc.restaurant.staffByName('vikram')!;
    manager.permissions = manager.permissions.filter((p) => p !== 'online_orders.switch_delivery');
    const onlyTakeaway = await put(takeawayOnly, { delivery: false });
    assert.equal(onlyTakeaway.status, 403);
    assert.match(onlyTakeaway.body.error.message, /\(online_orders\.switch_delivery\)/);
    assert.equal((await put(takeawayOnly, { pickup: false })).status, 204);
    assert.deepEqual((await owner.get('/api/v1/shop/status')).body.availability, { delivery: true, pickup: false });
  });

  it('refuses a body that is not one kind as true or false', async () => {
    for (const body of [{}, { pickup: 'no' }, { delivery: true, pickup: true }, { takeaway: true }]) {
      const reply = await put(owner, body);
      assert.equal(reply.status, 422, JSON.stringify(body));
      assert.equal(reply.body.error.code, 'VALIDATION_FAILED');
    }
    assert.deepEqual(await notices(), []);
  });

  it('refuses a kind the shop does not offer, and any switch while the app is off', async () => {
    tpc.pc.restaurant.shop.offers.pickup = false;
    const unoffered = await put(owner, { pickup: true });
    assert.equal(unoffered.status, 409);
    assert.deepEqual(unoffered.body.error, { code: 'NOT_OFFERED', message: 'Takeaway is not offered (Settings → Food Delivery App).' });
    tpc.pc.restaurant.shop.enabled = false;
    assert.equal((await put(owner, { delivery: false })).body.error.code, 'SHOP_DISABLED');
    await tpc.reset('empty');
    assert.equal((await owner.get('/api/v1/shop/status')).body.settings.enabled, false);
  });
});
