import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it, type TestContext } from 'node:test';
import type { Browser, Page } from 'playwright-core';
import { eventually, launchBrowser, newPage, resizeTo, screenshot } from '../lib/browser.ts';
import { freePort, PAGE_ORIGIN, startMainPc, startRelay, startWebServer, tempDir, type MainPcProcess, type RelayProcess } from '../lib/processes.ts';
import { control, RELAY } from '../lib/relays.ts';

// The station and the main PC on two ends of a veth pair inside this file's
// own network namespace: the station at 10.77.0.2, the main PC first at
// 10.77.0.50 and later "moved" to 10.77.0.51. The main PC also listens on
// loopback for the test's own development control.
const STATION = '10.77.0.2';
const FIRST = '10.77.0.50';
const MOVED = '10.77.0.51';
const SIZES = [
  [1920, 1080],
  [1366, 768],
] as const;

const ip = (...args: string[]) => execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });

function setUpLink() {
  const links = readFileSync('/proc/net/dev', 'utf8');
  if (!links.includes('lo:') || links.split('\n').some((l) => /^\s*(eth|en|wl)/.test(l))) {
    throw new Error('refusing to touch a network that is not a private namespace');
  }
  ip('link', 'add', 'vst0', 'type', 'veth', 'peer', 'name', 'vst1');
  ip('addr', 'add', `${STATION}/24`, 'dev', 'vst0');
  ip('addr', 'add', `${FIRST}/24`, 'dev', 'vst1');
  ip('link', 'set', 'vst0', 'up');
  ip('link', 'set', 'vst1', 'up');
}

function moveMainPc(from: string, to: string) {
  ip('addr', 'del', `${from}/24`, 'dev', 'vst1');
  ip('addr', 'add', `${to}/24`, 'dev', 'vst1');
}

/** What the wizard must show: the first half of the fingerprint in 8 groups of 4. */
const groups = (fingerprint: string) => fingerprint.slice(0, 32).toUpperCase().match(/.{4}/g)!.join(' ');

async function shoot(page: Page, name: string) {
  for (const [width, height] of SIZES) {
    await resizeTo(page, width, height);
    await screenshot(page, `start-${name}-${width}x${height}`);
  }
}

const relayStatus = async () => (await fetch(`${RELAY}/kesta/status`)).json();

describe('a new station pairs with the main PC and staff sign in', () => {
  let mainPc: MainPcProcess;
  let relay: RelayProcess | null = null;
  let web: { stop(): Promise<void> } | null = null;
  let browser: Browser | null = null;
  let page: Page;
  let pending = '';
  let port = 0;
  const stateDir = tempDir('main-pc');

  const skipIfPending = (t: TestContext) => {
    if (pending) t.skip(`PENDING: ${pending}`);
    return pending !== '';
  };

  before(async () => {
    setUpLink();
    port = await freePort();
    mainPc = await startMainPc({ port, stateDir, hosts: [FIRST, '127.0.0.1'] });
    relay = await startRelay(tempDir('relay'));
    if (!relay) {
      pending = 'the relay host program is not built (tests/relay-host)';
      return;
    }
    const probe = await fetch(`${RELAY}/kesta/probe`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ host: FIRST, port }),
    });
    if (probe.status !== 200) {
      pending = `the relay cannot probe yet (POST /kesta/probe answered ${probe.status} ${await probe.text()})`;
      return;
    }
    web = await startWebServer();
    browser = await launchBrowser();
    page = await newPage(browser, 1366, 768);
    page.on('dialog', (dialog) => void dialog.accept());
  });
  after(async () => {
    await browser?.close();
    await web?.stop();
    await relay?.stop();
    await mainPc?.stop();
  });

  it('wizard: the probe shows the main PC’s own fingerprint, a wrong code is refused, the right one pairs', async (t) => {
    if (skipIfPending(t)) return;
    await page.goto(`${PAGE_ORIGIN}/`);
    await page.getByRole('heading', { name: 'Connect to the main PC' }).waitFor({ timeout: 60_000 });
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'kesta-host');
    await shoot(page, 'wizard-address');

    await page.getByLabel('Main PC address').fill(` ${FIRST} `);
    await page.getByLabel('Port').fill(String(port));
    await page.getByRole('button', { name: 'Connect' }).click();
    const code = page.getByRole('group', { name: 'Security code' });
    await code.waitFor({ timeout: 60_000 });
    assert.equal(await code.textContent(), groups(mainPc.fingerprint));
    await shoot(page, 'wizard-security-code');
    // Two rows of four groups at every width, never 7 + 1 or 6 + 2.
    for (const width of [1920, 1366, 1100, 800, 600, 400]) {
      await resizeTo(page, width, 768);
      const rows = await code.evaluate((box) => {
        const tops = new Map<number, number>();
        for (const group of Array.from(box.querySelectorAll('span'))) {
          const top = Math.round(group.getBoundingClientRect().top);
          tops.set(top, (tops.get(top) ?? 0) + 1);
        }
        return [...tops.values()];
      });
      assert.deepEqual(rows, [4, 4], `security code rows at ${width} px`);
    }
    await resizeTo(page, 1366, 768);

    await page.getByLabel('Pairing code').fill('wxyz-2345');
    assert.equal(await page.getByLabel('Pairing code').inputValue(), 'WXYZ-2345');
    await page.getByRole('button', { name: 'Codes match — pair' }).click();
    const refusal = page.getByRole('alert');
    await refusal.waitFor({ timeout: 60_000 });
    assert.equal(await refusal.textContent(), 'This pairing code is wrong or has expired. Make a new one in Admin Control → Devices.');
    assert.deepEqual(await relayStatus(), { paired: false });
    await shoot(page, 'wizard-wrong-code');

    await page.getByLabel('Pairing code').fill(mainPc.pairingCode.toLowerCase());
    await page.getByRole('button', { name: 'Codes match — pair' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    // The staff list arrives after the form shows.
    await page.locator('#ln-user option').nth(1).waitFor({ state: 'attached', timeout: 60_000 });
    const options = await page.locator('#ln-user option').allTextContents();
    assert.deepEqual(options, [
      'Choose your user ID…',
      'anita — Anita Rao (Owner)',
      'vikram — Vikram Shah (Manager)',
      'priya — Priya Nair (Cashier)',
      'arjun — Arjun Das (Waiter)',
      'ravi — Ravi Kumar',
    ]);
    assert.equal(await page.locator('#ln-user').inputValue(), 'u-owner');
    const status = await relayStatus();
    assert.equal(status.paired, true);
    assert.deepEqual(status.hosts, [FIRST]);
    assert.equal(status.fingerprint, mainPc.fingerprint);
    assert.equal(status.restaurantName, 'Saffron Table');
    await shoot(page, 'signin-pin');
  });

  it('signs in by PIN, refuses a wrong PIN, signs in by password, remembers across a reload and signs out', async (t) => {
    if (skipIfPending(t)) return;
    const pin = page.getByLabel('PIN', { exact: true });
    await pin.fill('0000');
    const wrong = page.getByRole('alert');
    await wrong.waitFor({ timeout: 60_000 });
    assert.equal(await wrong.textContent(), 'Wrong PIN. Try again.');
    assert.equal(await pin.inputValue(), '');
    // The field has the focus again once it is enabled: the next digit lands.
    await page.waitForFunction(() => document.activeElement?.id === 'ln-pin' && !(document.activeElement as HTMLInputElement).disabled);
    await page.keyboard.type('7');
    assert.equal(await pin.inputValue(), '7');
    await pin.fill('');
    await shoot(page, 'signin-wrong-pin');

    // Enter with no user chosen reaches the rule instead of doing nothing.
    await page.locator('#ln-user').selectOption('');
    await pin.focus();
    await page.keyboard.type('12');
    await page.keyboard.press('Enter');
    await page.getByRole('alert').filter({ hasText: 'Choose your user ID first.' }).waitFor();
    await page.locator('#ln-user').selectOption('u-owner');
    await pin.fill('');

    await pin.fill('1234');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    assert.equal(await page.locator('.office__operator').textContent(), 'Cashier: Anita Rao');
    await page.getByRole('status').filter({ hasText: 'Server connected' }).waitFor();
    await shoot(page, 'cashier-frame');
    assert.equal((await control(mainPc, 'GET', '/dev/state')).sessions, 1);
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
    // The main PC dropped the session: the logout carried the token.
    await eventually(async () => (await control(mainPc, 'GET', '/dev/state')).sessions, (n) => n === 0);

    await page.getByRole('button', { name: 'Sign in with username & password' }).click();
    await page.getByLabel('Username').fill('vikram');
    await page.getByLabel('Password').fill('wrong-pass');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Wrong user name or password.' }).waitFor({ timeout: 60_000 });
    await page.getByLabel('Password').fill('vikram-pass');
    await page.getByRole('checkbox', { name: /Remember me/ }).check();
    await shoot(page, 'signin-password');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    assert.equal(await page.locator('.office__operator').textContent(), 'Cashier: Vikram Shah');
    const remembered = await page.evaluate(() => JSON.parse(localStorage.getItem('tavolen.login.remember') ?? 'null'));
    assert.equal(remembered.username, 'vikram');
    assert.ok(Date.parse(remembered.expiresAt) > Date.now() + 29 * 86_400_000);

    await page.reload();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    await page.locator('#ln-user').selectOption('u-manager');
    assert.equal(await pin.getAttribute('placeholder'), '●●●●  Saved — press Sign in');
    assert.equal(await page.getByRole('checkbox', { name: /Remember me/ }).isChecked(), true);
    await shoot(page, 'signin-remembered');
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
    assert.equal(await page.locator('.office__operator').textContent(), 'Cashier: Vikram Shah');
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  });

  it('sends a kitchen-only user to the Kitchen display; support dialog and close guard on the sign-in', async (t) => {
    if (skipIfPending(t)) return;
    const focusedIn = (selector: string) => page.evaluate((s) => document.querySelector(s)?.contains(document.activeElement) ?? false, selector);
    const focusedName = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? '');
    const info = page.getByRole('button', { name: 'Support and server details' });
    await info.click();
    await page.getByRole('dialog', { name: 'Support and server' }).waitFor();
    await shoot(page, 'signin-support');
    // The dialog takes the focus and Tab stays inside it.
    assert.equal(await focusedIn('[role=dialog][aria-label="Support and server"]'), true);
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press(i === 1 ? 'Shift+Tab' : 'Tab');
      assert.equal(await focusedIn('[role=dialog][aria-label="Support and server"]'), true, `focus inside after key ${i}`);
    }
    // Escape with the focus inside closes it and the focus returns to its button.
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog', { name: 'Support and server' }).count(), 0);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal(await focusedName(), 'Support and server details');
    // Focus dropped outside (a click on the shade): Escape neither closes it nor opens the close guard.
    await info.click();
    await page.getByRole('dialog', { name: 'Support and server' }).waitFor();
    await page.mouse.click(5, 5);
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog', { name: 'Support and server' }).count(), 1);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    await page.getByRole('dialog', { name: 'Support and server' }).getByRole('button', { name: 'Close' }).click();

    // The close guard takes the focus on its yes button, keeps it, and gives it back.
    await page.getByLabel('PIN', { exact: true }).focus();
    await page.keyboard.press('Escape');
    await page.getByRole('alertdialog', { name: 'Close Tavolen' }).waitFor();
    assert.match(await focusedName(), /^Yes, close/);
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press('Tab');
      assert.equal(await focusedIn('[role=alertdialog]'), true, `focus inside the close guard after Tab ${i}`);
    }
    await shoot(page, 'close-guard');
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'ln-pin');

    await page.locator('#ln-user').selectOption('u-kitchen');
    await page.getByLabel('PIN', { exact: true }).fill('9090');
    await page.getByRole('heading', { name: 'Kitchen', exact: true }).waitFor({ timeout: 60_000 });
    await shoot(page, 'kitchen-empty');
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  });

  it('main PC stopped: the unreachable page, find at its new address, then forget returns to the wizard', async (t) => {
    if (skipIfPending(t)) return;
    await mainPc.stop();
    const stoppedAt = Date.now();
    await page.getByRole('heading', { name: 'Cannot reach the main PC' }).waitFor({ timeout: 60_000 });
    console.log(`unreachable page ${Date.now() - stoppedAt} ms after the main PC stopped`);
    assert.match((await page.getByText(/works with the main PC at/).textContent())!, new RegExp(`^This Cashier PC \\(.+\\) works with the main PC at ${FIRST.replaceAll('.', '\\.')}\\.$`));
    await shoot(page, 'unreachable');

    moveMainPc(FIRST, MOVED);
    mainPc = await startMainPc({ port, stateDir, hosts: [MOVED, '127.0.0.1'] });
    const findAt = Date.now();
    const findAnswer = page.waitForResponse((r) => r.url() === `${RELAY}/kesta/find`);
    await page.getByRole('button', { name: 'Find the main PC' }).click();
    const found = await (await findAnswer).json();
    console.log(`find answered after ${Date.now() - findAt} ms`);
    assert.equal(found.found, true);
    assert.deepEqual(found.hosts, [MOVED, FIRST]);
    // The page moves on with the next health check, which may come at once.
    const result = page.getByRole('status').filter({ hasText: 'Found the main PC at' });
    const shown = await result.textContent({ timeout: 500 }).catch(() => null);
    if (shown !== null) {
      assert.equal(shown, `Found the main PC at ${MOVED}. Connecting…`);
      await screenshot(page, 'start-unreachable-found-1366x768').catch(() => undefined);
    } else {
      console.log('the health check moved the page on before the find result could be seen');
    }
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    assert.deepEqual((await relayStatus()).hosts, [MOVED, FIRST]);

    // Stopped again: this time the station is paired with another main PC.
    await mainPc.stop();
    await page.getByRole('heading', { name: 'Cannot reach the main PC' }).waitFor({ timeout: 60_000 });
    // First the pairing file cannot be removed (immutable, as when another
    // program holds it): the page stays, says why, and the station, on disk
    // as in the relay, stays paired.
    const pairingFile = join(relay!.dataDir, 'pairing.json');
    const pairedView = await relayStatus();
    let immutable = true;
    try {
      execFileSync('chattr', ['+i', pairingFile], { stdio: 'ignore' });
    } catch {
      immutable = false;
      console.log('this file system cannot mark a file immutable: the refused forget is not tried');
    }
    if (immutable) {
      try {
        await page.getByRole('button', { name: 'Pair with another main PC' }).click();
        const refusal = page.getByRole('status').filter({ hasText: 'could not be removed' });
        assert.equal(
          await refusal.textContent({ timeout: 30_000 }),
          'The pairing could not be removed from this PC: Operation not permitted (os error 1).',
        );
        assert.equal(await page.getByRole('heading', { name: 'Cannot reach the main PC' }).count(), 1);
        assert.deepEqual(await relayStatus(), pairedView);
        assert.deepEqual(JSON.parse(readFileSync(pairingFile, 'utf8')).hosts, pairedView.hosts);
        await shoot(page, 'unreachable-forget-refused');
      } finally {
        execFileSync('chattr', ['-i', pairingFile]);
      }
    }
    await page.getByRole('button', { name: 'Pair with another main PC' }).click();
    await page.getByRole('heading', { name: 'Connect to the main PC' }).waitFor({ timeout: 60_000 });
    assert.deepEqual(await relayStatus(), { paired: false });
  });

  it('DEVICE_NOT_PAIRED from the main PC ends the pairing and the session and returns to the wizard', async (t) => {
    if (skipIfPending(t)) return;
    await mainPc.stop();
    mainPc = await startMainPc({ port, stateDir, hosts: [MOVED, '127.0.0.1'] });
    await page.getByLabel('Main PC address').fill(MOVED);
    await page.getByLabel('Port').fill(String(port));
    await page.getByRole('button', { name: 'Connect' }).click();
    await page.getByLabel('Pairing code').fill(mainPc.pairingCode);
    await page.getByRole('button', { name: 'Codes match — pair' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    // A PIN goes off by itself only once the staff list is in and a user chosen.
    await page.locator('#ln-user').selectOption('u-owner');
    await page.getByLabel('PIN', { exact: true }).fill('1234');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });

    const removedAt = Date.now();
    await control(mainPc, 'POST', '/dev/devices/forget');
    await page.getByRole('heading', { name: 'Connect to the main PC' }).waitFor({ timeout: 60_000 });
    console.log(`wizard ${Date.now() - removedAt} ms after the main PC removed the device`);
    assert.deepEqual(await relayStatus(), { paired: false });
    // No session survives the pairing: a fresh pairing starts at the sign-in.
    // This time the code makes a Kitchen PC, which shows every user the kitchen.
    await control(mainPc, 'POST', '/dev/pairing-codes', { kind: 'kitchen' }).then(async ({ code }) => {
      await page.getByLabel('Main PC address').fill(MOVED);
      await page.getByLabel('Port').fill(String(port));
      await page.getByRole('button', { name: 'Connect' }).click();
      await page.getByLabel('Pairing code').fill(code);
      await page.getByRole('button', { name: 'Codes match — pair' }).click();
    });
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    assert.equal((await relayStatus()).kind, 'kitchen');
    await page.locator('#ln-user').selectOption('u-owner');
    await page.getByLabel('PIN', { exact: true }).fill('1234');
    await page.getByRole('heading', { name: 'Kitchen', exact: true }).waitFor({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  });

  it('shows "The local server is not running" while the relay is down', async (t) => {
    if (skipIfPending(t)) return;
    await relay!.stop();
    relay = null;
    await page.reload();
    await page.getByRole('heading', { name: 'The local server is not running' }).waitFor({ timeout: 60_000 });
    await shoot(page, 'server-not-running');
  });
});
