import assert from 'node:assert/strict';
import { after, before, describe, it, type TestContext } from 'node:test';
import type { Browser, Page } from 'playwright-core';
import { eventually, launchBrowser, newPage, screenshot } from './browser.ts';
import { freePort, PAGE_ORIGIN, startMainPc, startWebServer, tempDir, type MainPcProcess } from './processes.ts';
import { control, startPairedRealRelay, startStandInRelay, type RelayUnderTest } from './relays.ts';

type SocketRecord = { openedAt: number; authToken: string | null; user: string | null };
const history = async (pc: MainPcProcess): Promise<SocketRecord[]> => (await control(pc, 'GET', '/dev/state')).socketHistory;
const pageEvents = (page: Page) => page.evaluate(() => window.__events.map(({ kind, id }) => (id ? `${kind}:${id}` : kind)));

declare global {
  interface Window {
    __events: { kind: string; id?: string; at: number }[];
    __health: { state: string; detail: string; at: number }[];
    __token: string;
  }
}

/**
 * The page's event socket and health check against the development main PC,
 * through the real relay or, while the real relay cannot pair yet, through a
 * small stand-in so the page's side is still proven.
 */
export function eventsAndHealthSuite(variant: 'real' | 'stand-in') {
  describe(`event socket and health checks through the ${variant} relay`, () => {
    let mainPc: MainPcProcess;
    let relay: RelayUnderTest | null = null;
    let pending = '';
    let web: { stop(): Promise<void> } | null = null;
    let browser: Browser | null = null;
    let port = 0;
    const stateDir = tempDir('main-pc');

    const skipIfPending = (t: TestContext) => {
      if (pending) t.skip(`PENDING: ${pending}`);
      return pending !== '';
    };

    before(async () => {
      port = await freePort();
      mainPc = await startMainPc({ port, stateDir });
      const started = variant === 'real' ? await startPairedRealRelay(mainPc) : await startStandInRelay(mainPc);
      if (typeof started === 'string') {
        pending = started;
        return;
      }
      relay = started;
      web = await startWebServer();
      browser = await launchBrowser();
    });
    after(async () => {
      await browser?.close();
      await web?.stop();
      await relay?.stop();
      await mainPc?.stop();
    });

    it('authenticates with the session token first and hands on events and resyncs', async (t) => {
      if (skipIfPending(t)) return;
      const page = await newPage(browser!);
      await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?signin=anita:anita-pass`);
      await page.getByText('events: 1').waitFor();
      const token = await page.evaluate(() => window.__token);
      const sockets = await history(mainPc);
      assert.equal(sockets.at(-1)!.authToken, token, 'the first message carries the session token');
      assert.equal(sockets.at(-1)!.user, 'anita');

      await control(mainPc, 'POST', '/dev/events', { type: 'event', kind: 'order.changed', id: 'o-41' });
      await control(mainPc, 'POST', '/dev/events', { type: 'event' });
      await control(mainPc, 'POST', '/dev/events', { type: 'event', kind: 'menu.changed' });
      await control(mainPc, 'POST', '/dev/events', { type: 'resync' });
      await eventually(() => pageEvents(page), (e) => e.length >= 4);
      assert.deepEqual(await pageEvents(page), ['resync', 'order.changed:o-41', 'menu.changed', 'resync']);
      await page.context().close();
    });

    it('reconnects after 1 s, 2 s, 3 s, 4 s and again after 1 s once the main PC said ready', async (t) => {
      if (skipIfPending(t)) return;
      const page = await newPage(browser!);
      await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?signin=vikram:vikram-pass`);
      await page.getByText('events: 1').waitFor();
      await control(mainPc, 'POST', '/dev/events/mode', { ready: false });

      const gaps: number[] = [];
      for (let round = 0; round < 5; round += 1) {
        if (round === 3) await control(mainPc, 'POST', '/dev/events/mode', { ready: true });
        const known = (await history(mainPc)).length;
        const droppedAt = Date.now();
        await control(mainPc, 'POST', '/dev/events/drop');
        const next = await eventually(() => history(mainPc), (h) => h.length > known && h.at(-1)!.user !== null);
        gaps.push(next.at(-1)!.openedAt - droppedAt);
      }
      const expected = [1000, 2000, 3000, 4000, 1000];
      gaps.forEach((gap, i) => assert.ok(gap >= expected[i] - 50 && gap < expected[i] + 700, `gaps ${gaps} vs ${expected}`));
      // The reconnection that got "ready" reloads the screen once more.
      await eventually(() => pageEvents(page), (e) => e.filter((k) => k === 'resync').length >= 3);
      console.log(`reconnection gaps (ms): ${gaps.join(', ')}`);
      await page.context().close();
    });

    it('turns the health check to failing when the main PC stops and back when it returns', async (t) => {
      if (skipIfPending(t)) return;
      const page = await newPage(browser!);
      await page.goto(`${PAGE_ORIGIN}/e2e-harness.html`);
      const health = page.getByTestId('health');
      await page.locator('[data-testid=health][data-state=connected]').waitFor();
      assert.equal(await health.textContent(), 'connected 4.2.0-dev');

      const stoppedAt = Date.now();
      await mainPc.stop();
      await page.locator('[data-testid=health][data-state=disconnected]').waitFor();
      const noticed = Date.now() - stoppedAt;
      const reason = (await health.textContent())!.replace('disconnected ', '');
      assert.ok(
        ['Server responded with HTTP 502', 'Server did not respond in time', 'Server unreachable'].includes(reason),
        reason,
      );
      await screenshot(page, `health-disconnected-${variant}`);

      const restartedAt = Date.now();
      mainPc = await startMainPc({ port, stateDir });
      await page.locator('[data-testid=health][data-state=connected]').waitFor();
      const recovered = Date.now() - restartedAt;
      const states = await page.evaluate(() => window.__health.map((h) => h.state));
      assert.deepEqual(states, ['checking', 'connected', 'disconnected', 'connected']);
      console.log(`health: failing noticed after ${noticed} ms (${reason}); back ${recovered} ms after restart`);
      assert.ok(noticed < 6000, `noticed after ${noticed} ms`);
      await page.context().close();
    });
  });
}
