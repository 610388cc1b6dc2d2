import { after, before, type TestContext } from 'node:test';
import type { Browser, BrowserContextOptions, Page } from 'playwright-core';
import { launchBrowser, newContext, PAGE_WAIT } from './browser.ts';
import { PAGE_ORIGIN, startMainPc, startWebServer, type MainPcProcess } from './processes.ts';
import { control, startPairedRealRelay, type RelayUnderTest } from './relays.ts';

// One station for a test file: the development main PC, the real relay paired
// with it, the interface on the development origin and Chromium. Everything
// runs inside the file's own network namespace (run-tests.sh).

/** The demo staff's PINs (the development main PC's seeds). */
const PINS = { 'u-owner': '1234', 'u-manager': '24680', 'u-cashier': '1357', 'u-waiter': '4321', 'u-kitchen': '9090' } as const;
export type StaffId = keyof typeof PINS;

export interface StationOptions {
  /** The station's role at the main PC; a Kitchen PC pairs with a kitchen code. */
  kind?: 'cashier' | 'kitchen';
  /** Starts and pairs another relay in place of the test relay host (a text: why the file is skipped). */
  relay?: (mainPc: MainPcProcess) => Promise<RelayUnderTest | string>;
}

export interface Station {
  /** Set once the file's `before` hooks ran. */
  mainPc: MainPcProcess;
  browser: Browser;
  /** Why the tests that need the relay are skipped ('' while it runs paired). */
  pending: string;
  /** Skips the test when the relay could not start or pair; answers whether it did. */
  skip(t: TestContext): boolean;
  /** Puts the main PC's restaurant back to a seed (the demo unless told), optionally at a moment, and clears its faults. */
  reset(options?: { seed?: 'empty' | 'demo' | 'large'; now?: string; frozen?: boolean }): Promise<void>;
  /** A new window with its own storage, at 1366×768 unless told. */
  newPage(options?: BrowserContextOptions): Promise<Page>;
}

/**
 * Call at the top of a describe(): starts the station before the file's
 * tests and stops it after them. Hooks the file registers later run after
 * the station's.
 */
export function pairedStation(options: StationOptions = {}): Station {
  let relay: RelayUnderTest | null = null;
  let web: { stop(): Promise<void> } | null = null;
  const station: Station = {
    mainPc: undefined as unknown as MainPcProcess,
    browser: undefined as unknown as Browser,
    pending: '',
    skip(t) {
      if (station.pending) t.skip(`PENDING: ${station.pending}`);
      return station.pending !== '';
    },
    async reset({ seed = 'demo', now, frozen } = {}) {
      await control(station.mainPc, 'POST', '/dev/reset', { seed, now, frozen });
      await control(station.mainPc, 'DELETE', '/dev/faults');
    },
    async newPage(contextOptions = {}) {
      const context = await newContext(station.browser, { viewport: { width: 1366, height: 768 }, ...contextOptions });
      return context.newPage();
    },
  };

  // Stops what has started, last first; also what a failed start-up left.
  async function stop() {
    const steps = [() => station.browser?.close(), () => web?.stop(), () => relay?.stop(), () => station.mainPc?.stop()];
    for (const step of steps) await Promise.resolve(step()).catch(() => undefined);
  }
  before(async () => {
    try {
      station.mainPc = await startMainPc();
      const started = options.relay ? await options.relay(station.mainPc) : await startPairedRealRelay(station.mainPc, options.kind);
      if (typeof started === 'string') station.pending = started;
      else relay = started;
      // The page and the browser start either way: tests of the page alone still run.
      web = await startWebServer();
      station.browser = await launchBrowser();
    } catch (error) {
      await stop();
      throw error;
    }
  });
  after(stop);
  return station;
}

/** Signs a demo user in by PIN on the Login Form and waits until the form has gone. */
export async function signIn(page: Page, userId: StaffId): Promise<void> {
  const form = page.getByRole('dialog', { name: 'Login Form' });
  await form.waitFor({ timeout: PAGE_WAIT });
  await page.locator('#ln-user').selectOption(userId);
  await page.getByLabel('PIN', { exact: true }).fill(PINS[userId]);
  await form.waitFor({ state: 'detached', timeout: PAGE_WAIT });
}

/**
 * Opens the start page and signs in to Cashier Control. With a look, the
 * user's stored theme is set to it first, and its frame is waited for.
 */
export async function openCashierControl(page: Page, userId: StaffId = 'u-cashier', look?: 'classic' | 'modern'): Promise<void> {
  await page.goto(`${PAGE_ORIGIN}/`);
  if (look) {
    await page.evaluate(
      ([key, theme]) => localStorage.setItem(key, theme),
      [`merivopos.cashierTheme.${userId}`, look === 'modern' ? 'blue' : 'classic'],
    );
  }
  await signIn(page, userId);
  const frame =
    look === 'modern'
      ? page.getByRole('navigation', { name: 'Cashier navigation' })
      : look === 'classic'
        ? page.getByRole('heading', { name: 'Cashier Control' })
        : page.locator('html[data-cashier-control]');
  await frame.first().waitFor({ timeout: PAGE_WAIT });
}

/** Opens the test harness page (e2e-harness.html) with these query parameters. */
export async function openHarness(page: Page, query: Record<string, string>): Promise<void> {
  await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?${new URLSearchParams(query)}`);
}
