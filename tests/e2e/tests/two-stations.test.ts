import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach } from '../lib/browser.ts';
import { OTHER_STATION_NAME } from '../lib/otherStation.ts';
import { control } from '../lib/relays.ts';
import { openHarness, pairedStation, type StationPc } from '../lib/station.ts';
import { money } from '../lib/faults.ts';

// Two Cashier PCs at one main PC, each its own PC: its own network, relay and
// data folder, web server and Chromium. Counted from what the main PC holds.

/** Long enough for both payments to reach the main PC while the first is held. */
const HELD_MS = 6000;

describe('two stations, two PCs', () => {
  const station = pairedStation({ otherStation: true });
  const pages = pagesClosedAfterEach('two-stations');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
  });

  async function orderScreen(pc: StationPc, user: string): Promise<Page> {
    const page = await pc.newPage();
    pages.push(page);
    await openHarness(page, { screen: 'order', order: 'ord-7', signin: `${user}:${user}-pass`, look: 'classic', theme: 'classic' });
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  /** The relay a page reaches at its own 127.0.0.1:7421. */
  const relayOf = (page: Page) => page.evaluate(async () => (await fetch('http://127.0.0.1:7421/kesta/status')).json());
  const pairingOf = (pc: StationPc) => JSON.parse(readFileSync(join(pc.dataDir, 'pairing.json'), 'utf8'));
  const billOf = async (orderId: string) => {
    const cashier = await staffApi('priya');
    return (await cashier.ok('GET', `/api/v1/bills/${(await cashier.ok('GET', `/api/v1/orders/${orderId}`)).bill.id}`)) as {
      dueMinor: number;
      payments: { kind: string; methodName: string; amountMinor: number }[];
    };
  };
  const cashPayments = async () =>
    (await billOf('ord-7')).payments
      .filter((p) => p.kind === 'payment')
      .map((p) => [p.methodName, p.amountMinor])
      .sort((a, b) => Number(a[1]) - Number(b[1]));

  it('each page reaches its own station’s relay; the main PC holds the two as two paired devices', async (t) => {
    if (station.skip(t)) return;
    const [here, there] = await Promise.all([orderScreen(station, 'priya'), orderScreen(station.other, 'anita')]);
    const [ours, theirs] = await Promise.all([relayOf(here), relayOf(there)]);
    assert.equal(theirs.name, OTHER_STATION_NAME);
    assert.notEqual(ours.name, theirs.name);
    assert.deepEqual([ours.name, theirs.name], [station.deviceName, station.other.deviceName]);
    // The second station reaches the main PC over its link, not on loopback.
    assert.deepEqual([ours.hosts, theirs.hosts], [['127.0.0.1'], ['10.78.0.1']]);

    const [first, second] = [pairingOf(station), pairingOf(station.other)];
    assert.notEqual(station.dataDir, station.other.dataDir);
    assert.notEqual(first.deviceId, second.deviceId);
    const devices = (await control(station.mainPc, 'GET', '/dev/state')).devices as { deviceId: string; name: string; kind: string }[];
    assert.deepEqual(
      devices.map((d) => [d.deviceId, d.name, d.kind]).sort(),
      [
        [first.deviceId, station.deviceName, 'cashier'],
        [second.deviceId, OTHER_STATION_NAME, 'cashier'],
      ].sort(),
    );
  });

  it('both stations record a cash payment on one bill at once; the main PC holds both', async (t) => {
    if (station.skip(t)) return;
    await (await staffApi('anita')).ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const [here, there] = await Promise.all([orderScreen(station, 'priya'), orderScreen(station.other, 'anita')]);
    for (const page of [here, there]) await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await Promise.all([pay(here).waitFor(), pay(there).waitFor()]);
    const due = (await billOf('ord-7')).dueMinor;
    for (const [page, amount] of [
      [here, '100'],
      [there, '150'],
    ] as const) {
      await checkout(page).getByRole('radio', { name: 'Cash', exact: true }).click();
      await checkout(page).getByLabel('Amount').fill(amount);
    }
    // Both held at the main PC: each is taken before either is recorded.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', delayMs: HELD_MS, times: 2 });
    await Promise.all([pay(here).click(), pay(there).click()]);
    await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults.length, (left) => left === 0);
    assert.deepEqual(await cashPayments(), [], 'neither recorded while both were in hand');
    // Each till ends showing what is left after both, by its own answer or the other's notice.
    for (const page of [here, there]) await checkout(page).getByRole('button', { name: `Pay ${money(due - 25000)}` }).waitFor();
    assert.deepEqual(await cashPayments(), [
      ['Cash', 10000],
      ['Cash', 15000],
    ]);
  });

  it('each station’s program restarts on its own data folder; its reloaded page records a payment, the other station is untouched', async (t) => {
    if (station.skip(t)) return;
    await (await staffApi('anita')).ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const [here, there] = await Promise.all([orderScreen(station, 'priya'), orderScreen(station.other, 'anita')]);
    const due = (await billOf('ord-7')).dueMinor;
    const pairings = [readFileSync(join(station.dataDir, 'pairing.json'), 'utf8'), readFileSync(join(station.other.dataDir, 'pairing.json'), 'utf8')];
    async function payCash(page: Page, amount: string, left: number) {
      await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
      await checkout(page).getByRole('radio', { name: 'Cash', exact: true }).click();
      await checkout(page).getByLabel('Amount').fill(amount);
      await pay(page).click();
      await checkout(page).getByRole('button', { name: `Pay ${money(left)}` }).waitFor();
    }

    await station.restart();
    // Reloaded by the restart: the same order again, through the relay started anew on the same pairing.
    await here.locator('.order-card__number').waitFor();
    assert.equal((await relayOf(here)).name, station.deviceName);
    await payCash(here, '100', due - 10000);
    assert.equal((await relayOf(there)).name, OTHER_STATION_NAME, 'the second station’s relay is its own');

    await station.other.restart();
    await there.locator('.order-card__number').waitFor();
    assert.equal((await relayOf(there)).name, OTHER_STATION_NAME);
    await payCash(there, '150', due - 25000);

    assert.deepEqual(await cashPayments(), [
      ['Cash', 10000],
      ['Cash', 15000],
    ]);
    assert.deepEqual([readFileSync(join(station.dataDir, 'pairing.json'), 'utf8'), readFileSync(join(station.other.dataDir, 'pairing.json'), 'utf8')], pairings);
  });
});
