import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('the menu and its stock switch', () => {
  let tpc: TestPc;
  let kitchen: Session;
  let seq = 0;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo');
    kitchen = await tpc.signIn('ravi');
    seq = (await tpc.dev('GET', '/dev/notices')).length;
  });
  after(() => tpc.stop());

  async function notices() {
    const all = await tpc.dev('GET', `/dev/notices?since=${seq}`);
    seq += all.length;
    return all.map((n: { kind: string; id?: string }) => `${n.kind} ${n.id ?? ''}`.trim());
  }
  const availability = (session: Session, id: string, body: unknown) => session.post(`/api/v1/menu/items/${encodeURIComponent(id)}/availability`, body);
  const itemOf = (menu: { items: { id: string; isAvailable: boolean }[] }, id: string) => menu.items.find((i) => i.id === id)!;

  it('answers every member the screens read', async () => {
    const { status, body: menu } = await kitchen.get('/api/v1/menu');
    assert.equal(status, 200);
    for (const key of ['categories', 'items', 'sections', 'priceTypes', 'hideUnpriced', 'modifierGroups', 'customizations']) {
      assert.ok(key in menu, `menu.${key}`);
    }
    assert.deepEqual(menu.sections.find((s: { id: string }) => s.id === 'ks-sweets'), { id: 'ks-sweets', name: 'Sweets', isActive: true, showOnDisplay: false });
    const tikka = itemOf(menu, 'it-paneer-tikka') as unknown as Record<string, unknown>;
    assert.equal(tikka.kitchenSectionId, 'ks-tandoor');
    assert.equal(tikka.isActive, true);
    assert.equal(typeof tikka.sortOrder, 'number');
  });

  it('the kitchen marks an item out and back in stock; each change answers the whole menu and tells the screens once', async () => {
    const out = await availability(kitchen, 'it-dal-makhani', { isAvailable: false });
    assert.equal(out.status, 200);
    assert.equal(itemOf(out.body, 'it-dal-makhani').isAvailable, false);
    assert.equal(out.body.items.length, (await kitchen.get('/api/v1/menu')).body.items.length);
    assert.deepEqual(await notices(), ['menu.changed it-dal-makhani']);
    // The same value again changes nothing and tells nobody.
    assert.equal((await availability(kitchen, 'it-dal-makhani', { isAvailable: false })).status, 200);
    assert.deepEqual(await notices(), []);
    const back = await availability(kitchen, 'it-dal-makhani', { isAvailable: true });
    assert.equal(itemOf(back.body, 'it-dal-makhani').isAvailable, true);
    assert.deepEqual(await notices(), ['menu.changed it-dal-makhani']);
  });

  it('refuses users without kitchen.update or menu.manage, and bad requests, changing nothing', async () => {
    for (const username of ['priya', 'arjun']) {
      const refused = await availability(await tpc.signIn(username), 'it-dal-makhani', { isAvailable: false });
      assert.equal(refused.status, 403, username);
      assert.equal(refused.body.error.code, 'FORBIDDEN');
      assert.match(refused.body.error.message, /\(kitchen\.update\)/);
    }
    const owner = await tpc.signIn('anita');
    assert.equal((await availability(owner, 'it-dal-makhani', { isAvailable: 'no' })).body.error.fields.isAvailable, 'Must be true or false.');
    assert.equal((await availability(owner, 'it-dal-makhani', {})).status, 422);
    assert.equal((await availability(owner, 'no/such', { isAvailable: false })).status, 404);
    assert.equal(itemOf((await kitchen.get('/api/v1/menu')).body, 'it-dal-makhani').isAvailable, true);
    assert.deepEqual(await notices(), []);
  });

  it('an item out of stock cannot be ordered until it is back', async () => {
    const cashier = await tpc.signIn('priya');
    const order = () =>
      cashier.post('/api/v1/orders', { requestId: randomUUID(), orderType: 'takeaway', customerName: 'Meera', items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    await availability(kitchen, 'it-dal-makhani', { isAvailable: false });
    const refused = await order();
    assert.equal(refused.status, 409);
    assert.deepEqual(refused.body.error, { code: 'ITEM_SOLD_OUT', message: 'Dal Makhani is sold out.' });
    await availability(kitchen, 'it-dal-makhani', { isAvailable: true });
    assert.equal((await order()).status, 200);
  });
});
