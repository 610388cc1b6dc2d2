import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach } from 'node:test';
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Locator, type Page } from 'playwright-core';
import { artifactsDir } from './paths.ts';
import { closeAtEnd, START_WAIT } from './processes.ts';

/**
 * How long a wait for the page may take: it ends as soon as the page shows
 * what it waits for, and a loaded machine (every core busy) may take many
 * seconds to get there.
 */
export const PAGE_WAIT = 60_000;

/**
 * Chromium, closed when the file's tests are over if nothing closed it
 * before. `executablePath` may be a script that ends in `exec` of it.
 */
export async function launchBrowser(executablePath = '/usr/bin/chromium'): Promise<Browser> {
  const browser = await chromium.launch({
    timeout: START_WAIT,
    executablePath,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const close = closeAtEnd(() => browser.close());
  browser.on('disconnected', () => void close());
  return browser;
}

// The test runner keeps function names with a helper that page.evaluate
// bodies then call; give the page the same helper.
export const NAME_HELPER = 'globalThis.__name = (fn) => fn;';

export async function newContext(browser: Browser, options: BrowserContextOptions = {}): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  context.setDefaultTimeout(PAGE_WAIT);
  await context.addInitScript(NAME_HELPER);
  // E2E_PAGE_LOG=1 prints what the pages report of their own faults, for a file run by hand.
  if (process.env.E2E_PAGE_LOG) {
    context.on('page', (page) => {
      page.on('pageerror', (error) => console.error(`# page error: ${error.message}`));
      page.on('console', (message) => message.type() === 'error' && console.error(`# page console: ${message.text()}`));
    });
  }
  return context;
}

export async function newPage(browser: Browser, width = 1280, height = 800): Promise<Page> {
  return (await newContext(browser, { viewport: { width, height } })).newPage();
}

export async function screenshot(page: Page, name: string, element?: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const path = join(artifactsDir, `${name}.png`);
  if (element) await page.locator(element).screenshot({ path });
  else await page.screenshot({ path });
  return path;
}

export const SCREEN_SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;

/**
 * Sets the window size and waits until the page has settled at it: the
 * display profile measures itself 200 ms after a resize (zoom and sizes move
 * then), so a click or a picture taken at once can miss.
 */
export async function resizeTo(page: Page, width: number, height: number): Promise<void> {
  await page.setViewportSize({ width, height });
  await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [width, height] as const);
  // Resize handlers run before the next frame's callbacks; a timer set after
  // them for longer than their 200 ms fires after theirs.
  await page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => done())));
  await afterPageTimers(page, 250);
}

/**
 * Waits on the page's own clock: a timer set now for `ms` fires after the
 * page's timers due sooner (insets that follow a press by 450 ms, a size
 * measured 200 ms after a resize), then two frames draw what they changed.
 * A busy machine slows the page's timers and this wait alike.
 */
export async function afterPageTimers(page: Page, ms: number): Promise<void> {
  await page.evaluate(
    (ms) => new Promise<void>((done) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => done())), ms)),
    ms,
  );
}

/** Screenshots at both screen sizes (optionally scrolled to an element), then back to the first. */
export async function shootAtBothSizes(page: Page, name: string, scrollTo?: Locator): Promise<void> {
  for (const [width, height] of SCREEN_SIZES) {
    await resizeTo(page, width, height);
    if (scrollTo) await scrollTo.scrollIntoViewIfNeeded();
    await screenshot(page, `${name}-${width}x${height}`);
  }
  await resizeTo(page, SCREEN_SIZES[0][0], SCREEN_SIZES[0][1]);
}

/** Polls a condition in the test (not the page) until it holds. */
export async function eventually<T>(fn: () => Promise<T> | T, check: (value: T) => boolean, timeoutMs = PAGE_WAIT): Promise<T> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (check(value)) return value;
    if (Date.now() > until) throw new Error(`condition not met in ${timeoutMs} ms; last value ${JSON.stringify(value)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Pages a test opens: after each test, each still open is shot (`{prefix}-last-…`) and its context closed. */
export function pagesClosedAfterEach(prefix: string): Page[] {
  const pages: Page[] = [];
  afterEach(async (t) => {
    for (const page of pages.splice(0)) {
      if (page.isClosed()) continue;
      await screenshot(page, `${prefix}-last-${t.name.slice(0, 30).replace(/\W+/g, '-')}`).catch(() => undefined);
      await page.context().close();
    }
  });
  return pages;
}
