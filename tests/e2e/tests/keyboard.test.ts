import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { afterPageTimers, eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { RELAY } from '../lib/relays.ts';
import { pairedStation } from '../lib/station.ts';

const HARNESS = `${PAGE_ORIGIN}/e2e-harness.html?keyboard=1`;
const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;

const panelOf = (page: Page) => page.getByRole('dialog', { name: 'On-screen keyboard' });
const keyOf = (panel: Locator, label: string) => panel.getByRole('button', { name: label, exact: true });
const launcherOf = (page: Page) => page.getByRole('button', { name: 'On-screen keyboard' });

async function press(panel: Locator, ...labels: string[]) {
  for (const label of labels) await keyOf(panel, label).click();
}

async function tapKeys(panel: Locator, ...labels: string[]) {
  for (const label of labels) await keyOf(panel, label).tap();
}

const probeState = async (page: Page) => JSON.parse((await page.getByTestId('kb-state').textContent())!);

const rect = (locator: Locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);

describe('on-screen keyboard', () => {
  const station = pairedStation();

  async function open(options: { width: number; height: number; touch?: boolean }, url = HARNESS) {
    const page = await station.newPage({ viewport: { width: options.width, height: options.height }, hasTouch: options.touch ?? false });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: PAGE_ORIGIN });
    const failures: string[] = [];
    page.on('pageerror', (error) => failures.push(error.message));
    await page.goto(url);
    return { page, failures };
  }

  it('switches on at the first touch, signs in by PIN with the number pad alone, then docks in Cashier Control', async (t) => {
    if (station.skip(t)) return;
    const { page, failures } = await open({ width: 1366, height: 768, touch: true }, `${PAGE_ORIGIN}/`);
    const pin = page.getByLabel('PIN', { exact: true });
    await pin.waitFor({ timeout: 60_000 });
    // Where the user once dropped the launcher: kept on the sign-in page.
    await page.evaluate(() => localStorage.setItem('tavolen.keyboard.icon', JSON.stringify({ x: 600, y: 300 })));
    await page.reload();
    await pin.waitFor({ timeout: 60_000 });
    const dropped = await rect(launcherOf(page));
    assert.deepEqual([dropped.left, dropped.top], [600, 300]);
    assert.equal(await launcherOf(page).getAttribute('aria-pressed'), 'false');
    assert.equal(await panelOf(page).count(), 0);

    await pin.tap();
    const panel = panelOf(page);
    await panel.waitFor();
    assert.equal(await launcherOf(page).getAttribute('aria-pressed'), 'true');
    assert.match((await panel.getAttribute('class'))!, /vkb--numeric/);
    assert.equal(await keyOf(panel, 'Decimal point').count(), 0, 'a PIN pad has no decimal point');
    // The system keyboard is held back; the field's own mode is kept for later.
    assert.equal(await pin.getAttribute('inputmode'), 'none');

    await tapKeys(panel, '1', '2', '9', 'Backspace', '3');
    assert.equal(await pin.inputValue(), '123');
    await afterPageTimers(page, 500); // insets follow the last press
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await screenshot(page, `keyboard-signin-${width}x${height}`);
    }
    await resizeTo(page, 1366, 768);
    await tapKeys(panel, '4');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    // The sign-in page and its field are gone: the keyboard closes by itself.
    await panel.waitFor({ state: 'detached' });

    // In Cashier Control the launcher docks at the left, 6 px above the status bar, and stays put.
    const launcher = launcherOf(page);
    const dockedAbove = async (selector: string) => {
      const [on, docked] = await Promise.all([rect(page.locator(selector)), rect(launcher)]);
      return Math.round(on.top - docked.bottom) === 6 && docked.left < 30;
    };
    await eventually(() => dockedAbove('.statusbar'), Boolean);
    const docked = await rect(launcher);
    await page.touchscreen.tap(1, 1); // nothing: a tap away from any field
    await page.mouse.move(docked.left + 10, docked.top + 10);
    await page.mouse.down();
    await page.mouse.move(docked.left + 200, docked.top - 200, { steps: 3 });
    await page.mouse.up();
    assert.deepEqual(await rect(launcher), docked, 'a docked launcher is not dragged');
    assert.equal(await launcher.getAttribute('aria-pressed'), 'true', 'nor switched by the drag');
    // In full screen it sits above "Back to normal view" instead.
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.getByRole('button', { name: 'Back to normal view' }).waitFor();
    await eventually(() => dockedAbove('.office__unfull'), Boolean);
    await page.getByRole('button', { name: 'Back to normal view' }).click();
    assert.deepEqual(failures, []);
  });

  it('types a customer name and a note into React state; Enter, Tab, Esc and the clipboard keys', async () => {
    const { page, failures } = await open({ width: 1366, height: 768 });
    await page.getByLabel('Customer name').waitFor();
    // A mouse PC: nothing opens until the user switches the keyboard on.
    await page.getByLabel('Customer name').click();
    await afterPageTimers(page, 200);
    assert.equal(await panelOf(page).count(), 0);
    await launcherOf(page).click();
    const panel = panelOf(page);
    await panel.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'kb-name', 'the field kept the focus');

    await press(panel, 'Left Shift', 'r', 'a', 'v', 'i', 'Space', 'Right Shift', 'k');
    await press(panel, 'Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'kb-note');
    await press(panel, 'n', 'o', 'Space', 'o', 'n', 'i', 'o', 'n', 'Enter', 'Caps Lock', 'h', 'o', 't', 'Caps Lock', 'Left Shift', '1');
    assert.deepEqual(await probeState(page).then((s) => [s.name, s.note, s.submits]), ['Ravi K', 'no onion\nHOT!', 0]);

    await page.getByLabel('Amount').click();
    assert.match((await panel.getAttribute('class'))!, /vkb--numeric/);
    await press(panel, '1', '2', 'Decimal point', '5', 'Enter');
    assert.deepEqual(await probeState(page).then((s) => [s.amount, s.submits]), ['12.5', 1]);

    // Clipboard: a password never reaches it, a name does.
    await page.evaluate(() => navigator.clipboard.writeText('kept'));
    await page.getByLabel('Secret').click();
    await press(panel, 's', 'e', 'c', 'Left Ctrl', 'a', 'Left Ctrl', 'c', 'Left Ctrl', 'x');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'kept');
    assert.equal((await probeState(page)).secret, 'sec');
    await page.getByLabel('Customer name').click();
    await press(panel, 'Left Ctrl', 'a', 'Left Ctrl', 'c');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Ravi K');

    // Esc reaches the dialog as a physical key would.
    await page.getByRole('button', { name: 'Open dialog' }).click({ force: true });
    await page.getByLabel('Guests').click();
    await press(panel, 'Backspace', '4');
    assert.equal((await probeState(page)).guests, '4');
    await press(panel, 'Show letters', 'Esc');
    await page.getByRole('dialog', { name: 'New order' }).waitFor({ state: 'detached' });
    assert.deepEqual(failures, []);
  });

  it('types into an order: the menu search and a kitchen note, with the order panel beside the keyboard', async (t) => {
    if (station.skip(t)) return;
    const signIn = await fetch(`${RELAY}/api/v1/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'anita', password: 'anita-pass', remember: false }),
    }).then((r) => r.json());
    const orders: { id: string; orderType: string; items: unknown[] }[] = await fetch(`${RELAY}/api/v1/orders`, {
      headers: { Authorization: `Bearer ${signIn.token}` },
    }).then((r) => r.json());
    const order = orders.find((o) => o.orderType === 'dine_in' && o.items.length > 0);
    assert.ok(order, 'the demo restaurant has a running dine-in order');
    const { page, failures } = await open(
      { width: 1366, height: 768 },
      `${PAGE_ORIGIN}/e2e-harness.html?screen=order&signin=anita:anita-pass&keyboard=1&order=${encodeURIComponent(order.id)}`,
    );
    const search = page.getByLabel('Search menu');
    await search.waitFor({ timeout: 60_000 });
    await launcherOf(page).click();
    await search.click();
    const panel = panelOf(page);
    await panel.waitFor();
    await press(panel, 't', 'i', 'k', 'k', 'a');
    assert.equal(await search.inputValue(), 'tikka');
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await screenshot(page, `keyboard-order-${width}x${height}`);
    }
    await resizeTo(page, 1366, 768);
    await page.getByRole('button', { name: /Chicken Tikka/ }).first().click();
    const note = page.getByLabel('Notes for the kitchen');
    await note.click();
    await press(panel, 'l', 'e', 's', 's', 'Space', 's', 'p', 'i', 'c', 'y');
    assert.equal(await note.inputValue(), 'less spicy');
    await afterPageTimers(page, 600);
    await screenshot(page, 'keyboard-order-note-1366x768');
    assert.deepEqual(failures, []);
  });

  it('keeps clear of an open dialog at 1366x768, 1920x1080 and 1024x600', async () => {
    const { page } = await open({ width: 1366, height: 768, touch: true });
    await page.getByRole('button', { name: 'Open dialog' }).click();
    const address = page.getByLabel('Delivery address');
    const panel = panelOf(page);
    for (const [width, height] of [...SIZES, [1024, 600]] as const) {
      await resizeTo(page, width, height);
      await address.tap();
      await panel.waitFor();
      // The insets wait for the press to end; the field is then scrolled into view.
      const geometry = () =>
        Promise.all([rect(panel), rect(page.locator('.dialog-backdrop')), rect(address), rect(page.locator('.dialog__actions'))]).then(
          ([panelBox, backdrop, field, actions]) => ({
            clearOfPanel: backdrop.bottom <= panelBox.top + 0.5,
            fieldInView: field.bottom <= actions.top + 0.5 && field.top >= backdrop.top,
            field: [field.top, field.bottom].map(Math.round),
            band: [backdrop.top, backdrop.bottom, panelBox.top, actions.top].map(Math.round),
          }),
        );
      const seen = await eventually(geometry, (g) => g.clearOfPanel && g.fieldInView).catch(() => geometry());
      assert.ok(seen.clearOfPanel && seen.fieldInView, `${width}x${height}: ${JSON.stringify(seen)}`);
      assert.equal(await page.evaluate(() => document.documentElement.hasAttribute('data-vk-open')), true);
      // The tap that opened the panel ends where a key may now be: it types nothing.
      assert.equal(await address.inputValue(), '');
      await screenshot(page, `keyboard-dialog-${width}x${height}`);
      await keyOf(panel, 'Hide keyboard').click();
      assert.equal(await page.evaluate(() => document.documentElement.hasAttribute('data-vk-open')), false);
    }
  });

  it('opens above a low field, is dragged and placed, comes back there, and a smaller window shows it at its edge', async () => {
    const { page } = await open({ width: 1366, height: 768 });
    await launcherOf(page).click();
    const low = page.getByLabel('Table search');
    await low.click();
    const panel = panelOf(page);
    await panel.waitFor();
    const [above, field] = await Promise.all([rect(panel), rect(low)]);
    assert.ok(above.bottom <= field.top, `panel ${above.top}-${above.bottom} above the field at ${field.top}`);

    const bar = panel.locator('.vkb__bar');
    const grip = await rect(bar);
    await page.mouse.move(grip.left + 60, grip.top + 10);
    await page.mouse.down();
    await page.mouse.move(grip.left + 20, grip.top - 30, { steps: 4 });
    await page.mouse.move(-500, -500, { steps: 2 });
    await page.mouse.up();
    const placed = await rect(panel);
    assert.deepEqual([placed.left, placed.top], [0, 0], 'clamped into the window');
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.up();
    const stored = await page.evaluate(() => localStorage.getItem('tavolen.keyboard.position'));
    assert.deepEqual(JSON.parse(stored!), { x: 0, y: 0 });

    await keyOf(panel, 'Close keyboard').click();
    await page.evaluate(() => localStorage.setItem('tavolen.keyboard.position', JSON.stringify({ x: 900, y: 500 })));
    await page.getByLabel('Customer name').click();
    await panel.waitFor();
    const back = await rect(panel);
    // Stored places are clamped by the panel's size: x 900 is too far right for a panel this wide.
    assert.ok(Math.abs(back.left - Math.min(900, 1366 - back.width)) < 1 && Math.abs(back.top - Math.min(500, 768 - back.height)) < 1, JSON.stringify(back));
    assert.ok(back.left < 900);

    await resizeTo(page, 1024, 600);
    const small = await rect(panel);
    assert.ok(Math.abs(small.right - 1024) < 1 && Math.abs(small.bottom - 600) < 1, `at the window's edge: ${JSON.stringify(small)}`);
    assert.equal(await page.evaluate(() => localStorage.getItem('tavolen.keyboard.position')), JSON.stringify({ x: 900, y: 500 }));
  });

  it('launcher: a 5 px drag still switches, a 20 px drag moves it and frees the order panel’s corner', async () => {
    const { page } = await open({ width: 1366, height: 768 });
    const launcher = launcherOf(page);
    const order = page.locator('[data-vkb-clear]');
    await launcher.waitFor();
    assert.ok(parseFloat(await order.evaluate((el) => getComputedStyle(el).getPropertyValue('--vkb-clear'))) > 0, 'the order panel makes room for the launcher');
    const start = await rect(launcher);
    const drag = async (dx: number) => {
      await page.mouse.move(start.left + 10, start.top + 10);
      await page.mouse.down();
      await page.mouse.move(start.left + 10 - dx, start.top + 10, { steps: 3 });
      await page.mouse.up();
    };
    await drag(5);
    assert.equal(await launcher.getAttribute('aria-pressed'), 'true');
    await drag(20);
    assert.equal(await launcher.getAttribute('aria-pressed'), 'true', 'a drag does not switch');
    const moved = await rect(launcher);
    assert.equal(Math.round(start.left - moved.left), 20);
    assert.deepEqual(JSON.parse((await page.evaluate(() => localStorage.getItem('tavolen.keyboard.icon')))!), { x: moved.left, y: moved.top });
    await eventually(() => order.evaluate((el) => getComputedStyle(el).getPropertyValue('--vkb-clear').trim()), (v) => v === '0px');
  });

  it('phone layout: letters and symbols, back to "abc" on another field, the pad with "." for an amount', async () => {
    const { page } = await open({ width: 500, height: 800, touch: true });
    await page.getByLabel('Customer name').tap();
    const panel = panelOf(page);
    await panel.waitFor();
    assert.match((await panel.getAttribute('class'))!, /vkb--phone/);
    const box = await rect(panel);
    assert.deepEqual([box.left, box.right, box.bottom], [0, 500, 800], 'across the bottom edge');
    // Shift holds for one letter (its double tap is timed in the unit tests, not on a busy machine).
    await tapKeys(panel, 'Shift', 'a', 'b', 'Symbols', '@');
    assert.equal((await probeState(page)).name, 'Ab@');
    await page.getByLabel('Note').tap();
    assert.equal(await keyOf(panel, 'q').count(), 1, 'letters again');
    await screenshot(page, 'keyboard-phone-500x800');
    await page.getByLabel('Amount').tap();
    await tapKeys(panel, '7', 'Decimal point', '5');
    assert.equal((await probeState(page)).amount, '7.5');
  });
});
