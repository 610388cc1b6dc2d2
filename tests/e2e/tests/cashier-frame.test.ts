import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control, relayApi, tokenOf } from '../lib/relays.ts';
import { pairedStation, signIn } from '../lib/station.ts';

// A Cashier PC paired through the real relay with the development main PC
// (loopback only, inside this file's network namespace): Cashier Control's
// frame, its switches at the main PC, then, paired again as a Kitchen PC,
// the menu stock panel.

async function signOut(page: Page, name = 'Sign out') {
  await page.getByRole('button', { name, exact: true }).click();
  await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
}
const cashierTheme = (page: Page) => page.evaluate(() => document.documentElement.getAttribute('data-cashier-theme'));

describe('Cashier Control frame and the menu stock panel', () => {
  const station = pairedStation();
  let page: Page;

  before(async () => {
    if (station.pending) return;
    page = await station.newPage();
    await page.goto(`${PAGE_ORIGIN}/`);
  });

  it('reaches Cashier Control in each user’s own theme, with full screen on and off', async (t) => {
    if (station.skip(t)) return;
    await signIn(page, 'u-owner');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    assert.equal(await page.locator('.office__operator').textContent(), 'Cashier: Anita Rao');
    assert.equal(await cashierTheme(page), null);
    await page.getByRole('switch', { name: 'Delivery orders from the Food Delivery App' }).waitFor({ timeout: 60_000 });
    await page.getByRole('switch', { name: 'Send veg dishes to Veg kitchen' }).waitFor({ timeout: 60_000 });
    await shootAtBothSizes(page, 'cashier-frame');

    // Full screen hides the bars; Escape and the floating button both come back.
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.getByRole('button', { name: 'Back to normal view' }).waitFor();
    assert.equal(await page.getByRole('banner').count(), 0);
    await screenshot(page, 'cashier-frame-full-screen-1366x768');
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
    assert.equal(await page.getByRole('alertdialog').count(), 0, 'Escape left full screen without asking to close');
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.getByRole('button', { name: 'Back to normal view' }).click();
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);

    // Modern for this user only.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('radio', { name: 'Tavolen Modern' }).check();
    await page.getByRole('navigation', { name: 'Cashier navigation' }).waitFor();
    assert.equal(await cashierTheme(page), 'blue');
    await page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'Close' }).click();
    await shootAtBothSizes(page, 'cashier-modern');
    await signOut(page);
    assert.equal(await page.evaluate(() => document.documentElement.hasAttribute('data-cashier-control')), false);

    await signIn(page, 'u-manager');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    assert.equal(await cashierTheme(page), null, 'a user who never chose gets Classic');
    await signOut(page, 'Back to start');

    await signIn(page, 'u-owner');
    await page.getByRole('navigation', { name: 'Cashier navigation' }).waitFor({ timeout: 60_000 });
    assert.equal(await cashierTheme(page), 'blue');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('radio', { name: 'Tavolen Classic' }).check();
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
    await page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'Close' }).click();
  });

  it('the order switches and the veg switch change at the main PC', async (t) => {
    if (station.skip(t)) return;
    const owner = await tokenOf('anita');
    const takeaway = page.getByRole('switch', { name: 'Takeaway orders from the Food Delivery App' });
    assert.equal(await takeaway.getAttribute('aria-checked'), 'true');
    await takeaway.click();
    await page.waitForFunction(() => document.querySelector('[role=switch][aria-label^="Takeaway"]')?.getAttribute('aria-checked') === 'false');
    assert.deepEqual((await relayApi('GET', '/api/v1/shop/status', undefined, owner)).body.availability, { delivery: true, pickup: false });
    assert.equal(await takeaway.textContent(), 'OFF');

    const veg = page.getByRole('switch', { name: 'Send veg dishes to Veg kitchen' });
    await veg.click();
    await page.waitForFunction(() => document.querySelector('[role=switch][aria-label^="Send veg"]')?.getAttribute('aria-checked') === 'true');
    assert.equal((await relayApi('GET', '/api/v1/kitchen/veg-mode', undefined, owner)).body.on, true);
    await screenshot(page, 'cashier-frame-switched-1366x768');
    await signOut(page);
  });

  it('a Kitchen PC marks an item out of stock; the menu refuses it; a user without the right only sees the stock', async (t) => {
    if (station.skip(t)) return;
    // The same station paired again, this time as a Kitchen PC: every user gets the kitchen.
    await relayApi('POST', '/kesta/forget', {});
    const { code } = await control(station.mainPc, 'POST', '/dev/pairing-codes', { kind: 'kitchen' });
    const paired = await relayApi('POST', '/kesta/pair', { host: '127.0.0.1', port: station.mainPc.port, code, fingerprint: station.mainPc.fingerprint });
    assert.equal(paired.body.kind, 'kitchen');
    await page.reload();

    await signIn(page, 'u-kitchen');
    await page.getByRole('button', { name: /^Stock/ }).click({ timeout: 60_000 });
    const panel = page.getByRole('dialog', { name: 'Menu stock' });
    await panel.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Menu stock');
    await panel.getByRole('searchbox', { name: 'Search stock' }).fill('dal');
    await panel.getByRole('button', { name: 'Mark Dal Makhani out of stock' }).click();
    await panel.getByRole('button', { name: 'Mark Dal Makhani back in stock' }).waitFor({ timeout: 60_000 });
    await panel.getByRole('searchbox', { name: 'Search stock' }).fill('');
    await panel.getByRole('button', { name: /^Out of stock \(/ }).click();
    await shootAtBothSizes(page, 'kitchen-stock-panel');

    const cashier = await tokenOf('priya');
    const menu = (await relayApi('GET', '/api/v1/menu', undefined, cashier)).body;
    assert.equal(menu.items.find((i: { id: string }) => i.id === 'it-dal-makhani').isAvailable, false);
    const order = await relayApi(
      'POST',
      '/api/v1/orders',
      { requestId: randomUUID(), orderType: 'takeaway', customerName: 'Meera', items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] },
      cashier,
    );
    assert.equal(order.status, 409);
    assert.equal(order.body.error.message, 'Dal Makhani is sold out.');
    await page.keyboard.press('Escape');
    assert.equal(await panel.count(), 0);
    await signOut(page);

    // A cashier on the Kitchen PC: the stock is there, still out after the reload, but cannot be changed.
    await page.reload();
    await signIn(page, 'u-cashier');
    await page.getByRole('button', { name: /^Stock/ }).click({ timeout: 60_000 });
    await panel.getByText('You can see the stock here but not change it.').waitFor();
    const dal = panel.getByRole('button', { name: 'Mark Dal Makhani back in stock' });
    assert.equal(await dal.isDisabled(), true);
    assert.equal(await dal.getAttribute('aria-pressed'), 'true');
    await shootAtBothSizes(page, 'kitchen-stock-panel-read-only');
    const refused = await relayApi('POST', '/api/v1/menu/items/it-dal-makhani/availability', { isAvailable: true }, cashier);
    assert.equal(refused.status, 403);
    await page.getByRole('button', { name: 'Close stock' }).click();
  });
});
