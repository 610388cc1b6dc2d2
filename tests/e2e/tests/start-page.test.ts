import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser } from 'playwright-core';
import { afterPageTimers, eventually, launchBrowser, newContext, newPage, screenshot } from '../lib/browser.ts';
import { PAGE_ORIGIN, startRelay, startWebServer, type RelayProcess } from '../lib/processes.ts';

describe('start page', () => {
  let browser: Browser;
  let web: { stop(): Promise<void> };
  let relay: RelayProcess | null;

  before(async () => {
    web = await startWebServer();
    relay = await startRelay();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await relay?.stop();
    await web?.stop();
  });

  it('is the one page that loads the script and style sheet and renders into #root', async () => {
    const page = await newPage(browser);
    const failures: string[] = [];
    page.on('pageerror', (error) => failures.push(error.message));
    await page.goto(`${PAGE_ORIGIN}/`);
    await page.locator('#root > *').first().waitFor();
    const facts = await page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name=viewport]')?.getAttribute('content'),
      script: document.querySelector('script[type=module]')?.getAttribute('crossorigin'),
      style: document.querySelector('link[rel=stylesheet]')?.getAttribute('crossorigin'),
      bodyMargin: getComputedStyle(document.body).margin,
      // the page's root and the on-screen keyboard's launcher, which draws into the body
      bodyChildren: Array.from(document.body.children).map((el) => el.id || el.getAttribute('aria-label')),
    }));
    assert.deepEqual(facts, {
      title: 'Tavolen',
      lang: 'en',
      charset: 'UTF-8',
      viewport: 'width=device-width, initial-scale=1.0',
      script: '',
      style: '',
      bodyMargin: '0px',
      bodyChildren: ['root', 'On-screen keyboard'],
    });
    assert.deepEqual(failures, []);
  });

  it('asks the relay for the pairing status across origins and is shown', async () => {
    const page = await newPage(browser);
    const status = relay ? page.waitForResponse('http://127.0.0.1:7421/kesta/status') : null;
    await page.goto(`${PAGE_ORIGIN}/`);
    if (relay) {
      const answer = (await status)!;
      assert.equal(answer.status(), 200);
      assert.equal(await answer.headerValue('access-control-allow-origin'), PAGE_ORIGIN);
      assert.deepEqual(await answer.json(), { paired: false });
    }
    await afterPageTimers(page, 500);
    console.log(`screenshot: ${await screenshot(page, 'start-page')}`);
  });

  it('retries the event socket after 1 s, 2 s, 3 s and reads the health of an unpaired relay', async (t) => {
    if (!relay) return t.skip('the relay host program is not built');
    const page = await newPage(browser);
    // Timed inside the page, from each close to the next opening: that is the
    // wait the page chose, free of the time the relay takes to refuse and of
    // how late the browser reports sockets to the test.
    await page.addInitScript(`
      const times = { opened: [], closed: [] };
      window.__socketTimes = times;
      const Native = window.WebSocket;
      window.WebSocket = class extends Native {
        constructor(url, protocols) {
          super(url, protocols);
          if (!String(url).endsWith('/api/v1/events')) return;
          times.opened.push(performance.now());
          this.addEventListener('close', () => times.closed.push(performance.now()));
        }
      };
    `);
    const events = () => page.evaluate(() => (window as unknown as { __socketTimes: { opened: number[]; closed: number[] } }).__socketTimes);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?token=not-signed-in-anywhere`);
    await page.locator('[data-testid=health][data-state=disconnected]').waitFor();
    assert.equal(await page.getByTestId('health').textContent(), 'disconnected Server responded with HTTP 503');
    const { opened, closed } = await eventually(events, (e) => e.opened.length >= 4);
    const gaps = [0, 1, 2].map((i) => Math.round(opened[i + 1] - closed[i]));
    console.log(`event socket retries against the unpaired relay (ms): ${gaps.join(', ')}`);
    // A timer never fires early; a busy page may run it a little late.
    [1000, 2000, 3000].forEach((wait, i) => assert.ok(gaps[i] >= wait - 5 && gaps[i] < wait + 900, `gaps ${gaps}`));
    await page.context().close();
  });

  it('publishes the display profile on the root element', async () => {
    for (const [width, height, size, zoom] of [
      [1280, 800, 'medium', '1.04'],
      [1024, 600, 'compact', '0.78'],
      [1920, 1080, 'large', '1.25'],
    ] as const) {
      const page = await newPage(browser, width, height);
      await page.goto(`${PAGE_ORIGIN}/`);
      const root = await page.evaluate(() => {
        const el = document.documentElement;
        return {
          size: el.dataset.size,
          touch: el.dataset.touch,
          device: el.dataset.device,
          zoom: el.style.getPropertyValue('--dlg-zoom'),
          tt: el.style.getPropertyValue('--tt'),
          first: JSON.parse(localStorage.getItem('merivopos.display.first') ?? 'null'),
        };
      });
      assert.equal(root.size, size);
      assert.equal(root.touch, 'none');
      assert.equal(root.zoom, zoom);
      assert.equal(root.tt, '0px');
      assert.equal(root.first.sizeClass, size);
      assert.equal(root.first.monitors, 1);
      await page.context().close();
    }
  });

  it('grows touch targets after the first finger press', async () => {
    const context = await newContext(browser, { viewport: { width: 1366, height: 768 }, hasTouch: true });
    const page = await context.newPage();
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html`);
    const touchState = () =>
      page.evaluate(() => ({
        touch: document.documentElement.dataset.touch,
        tt: document.documentElement.style.getPropertyValue('--tt'),
        button: getComputedStyle(document.querySelector('button')!).minHeight,
      }));
    const before = await touchState();
    await page.touchscreen.tap(5, 5);
    const after = await touchState();
    // Chromium's emulated touch screen reports a coarse primary pointer, so the
    // profile may start as "primary" already; either way it ends there.
    assert.ok(['available', 'primary'].includes(before.touch!), JSON.stringify(before));
    assert.deepEqual(after, { touch: 'primary', tt: '48px', button: '48px' });
    await context.close();
  });
});
