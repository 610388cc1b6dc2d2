import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, type TestContext } from 'node:test';
import type { Browser, BrowserContextOptions, Page } from 'playwright-core';
import { launchBrowser, newContext, PAGE_WAIT } from './browser.ts';
import { HERE, PAGE_ORIGIN, startMainPc, startWebServer, type MainPcProcess, type Place } from './processes.ts';
import type { ChildNetns } from './netns.ts';
import { otherStationNetwork, startOtherStation, type OtherStationProcesses } from './otherStation.ts';
import { control, startPairedRealRelay, type RelayUnderTest } from './relays.ts';

// One station for a test file: the development main PC, the real relay paired
// with it, the interface on the development origin and Chromium. Everything
// runs inside the file's own network namespace (run-tests.sh); a second
// station asked for runs in a namespace of its own within it.

/** The demo staff's PINs (the development main PC's seeds). */
const PINS = { 'u-owner': '1234', 'u-manager': '24680', 'u-cashier': '1357', 'u-waiter': '4321', 'u-kitchen': '9090' } as const;
export type StaffId = keyof typeof PINS;

export interface StationOptions {
  /** The station's role at the main PC; a Kitchen PC pairs with a kitchen code. */
  kind?: 'cashier' | 'kitchen';
  /** Starts and pairs another relay in place of the test relay host (a text: why the file is skipped). */
  relay?: (mainPc: MainPcProcess) => Promise<RelayUnderTest | string>;
  /**
   * Also a second Cashier PC that is another PC (`station.other`): a network
   * namespace of its own with its own relay, web server and Chromium, paired
   * with the same main PC over a link (lib/otherStation.ts).
   */
  otherStation?: boolean;
}

/** One station PC: its program (the relay) and its Chromium. */
export interface StationPc {
  /** The relay's data folder; its files are read with node:fs. */
  readonly dataDir: string;
  /** The name it paired under (the main PC's device name, its /kesta/status `name`). */
  readonly deviceName: string;
  /** Its id at the main PC (a fault with it meets this station's requests alone). */
  readonly deviceId: string;
  /** Where its relay runs: staffApi(username, place) speaks through it, as a screen of this station. */
  readonly place: Place;
  readonly browser: Browser;
  /** A new window with its own storage, at 1366×768 unless told. */
  newPage(options?: BrowserContextOptions): Promise<Page>;
  /** The program restarted: its relay stopped (`kill`: with SIGKILL, as kill -9) and started again on the same data folder, then its open pages reloaded. */
  restart(options?: { kill?: boolean }): Promise<void>;
}

export interface Station extends StationPc {
  /** Set once the file's `before` hooks ran. */
  readonly mainPc: MainPcProcess;
  /** Why the tests that need the relay are skipped ('' while it runs paired). */
  pending: string;
  /** Skips the test when the relay could not start or pair; answers whether it did. */
  skip(t: TestContext): boolean;
  /** Puts the main PC's restaurant back to a seed (the demo unless told), optionally at a moment, clears its faults and empties the stations' records of money owed. */
  reset(options?: { seed?: 'empty' | 'demo' | 'large'; now?: string; frozen?: boolean }): Promise<void>;
  /** The second station, with `otherStation: true`. */
  readonly other: StationPc;
}

/** A station PC made of whatever relay and browser run for it at the moment. */
class StationPcOf implements StationPc {
  constructor(
    private readonly what: string,
    private readonly relay: () => RelayUnderTest | null,
    private readonly chromium: () => Browser | null,
  ) {}

  private known<T>(value: T | null | undefined, name: string): T {
    if (value === null || value === undefined) throw new Error(`${this.what} has no ${name} (not started, or a relay of the file's own)`);
    return value;
  }
  get dataDir() {
    return this.known(this.relay()?.dataDir, 'data folder');
  }
  get deviceName() {
    return this.known(this.relay()?.deviceName, 'device name');
  }
  get deviceId() {
    return (JSON.parse(readFileSync(join(this.dataDir, 'pairing.json'), 'utf8')) as { deviceId: string }).deviceId;
  }
  get place() {
    return this.relay()?.place ?? HERE;
  }
  get browser() {
    return this.known(this.chromium(), 'browser');
  }
  async newPage(contextOptions: BrowserContextOptions = {}) {
    const context = await newContext(this.browser, { viewport: { width: 1366, height: 768 }, ...contextOptions });
    return context.newPage();
  }
  async restart(options: { kill?: boolean } = {}) {
    const relay = this.known(this.relay(), 'relay');
    if (!relay.restart) throw new Error(`the relay of ${this.what} cannot restart`);
    await relay.restart(options);
    for (const context of this.browser.contexts()) for (const page of context.pages()) await page.reload();
  }
}

/**
 * Call at the top of a describe(): starts the station before the file's
 * tests and stops it after them. Hooks the file registers later run after
 * the station's.
 */
export function pairedStation(options: StationOptions = {}): Station {
  let mainPc: MainPcProcess | null = null;
  let relay: RelayUnderTest | null = null;
  let web: { stop(): Promise<void> } | null = null;
  let browser: Browser | null = null;
  let network: ChildNetns | null = null;
  let other: OtherStationProcesses | null = null;
  const otherPc = new StationPcOf('the second station', () => other?.relay ?? null, () => other?.browser ?? null);

  const station = new (class extends StationPcOf implements Station {
    pending = '';
    get mainPc() {
      return mainPc!;
    }
    get other() {
      if (!options.otherStation) throw new Error('no second station: pairedStation({ otherStation: true }) makes one');
      return otherPc;
    }
    skip(t: TestContext) {
      if (this.pending) t.skip(`PENDING: ${this.pending}`);
      return this.pending !== '';
    }
    async reset({ seed = 'demo', now, frozen }: { seed?: 'empty' | 'demo' | 'large'; now?: string; frozen?: boolean } = {}) {
      await control(this.mainPc, 'POST', '/dev/reset', { seed, now, frozen });
      await control(this.mainPc, 'DELETE', '/dev/faults');
      // What a failed test left owed must not meet the next one's bills (the seeds make the same ids).
      await relay?.clearOwed?.();
      await other?.relay?.clearOwed?.();
    }
  })('the station', () => relay, () => browser);

  // Stops what has started, last first; also what a failed start-up left.
  async function stop() {
    const steps = [() => other?.stop(), () => network?.stop(), () => browser?.close(), () => web?.stop(), () => relay?.stop(), () => mainPc?.stop()];
    for (const step of steps) await Promise.resolve(step()).catch(() => undefined);
  }
  before(async () => {
    try {
      // The main PC listens on its end of the second station's link, which must exist first.
      if (options.otherStation) network = await otherStationNetwork();
      mainPc = await startMainPc(network ? { hosts: ['127.0.0.1', network.peer] } : {});
      const started = options.relay ? await options.relay(mainPc) : await startPairedRealRelay(mainPc, options.kind);
      if (typeof started === 'string') station.pending = started;
      else relay = started;
      if (network && !station.pending) {
        const second = await startOtherStation(network, mainPc);
        if (typeof second === 'string') station.pending = second;
        else other = second;
      }
      // The page and the browser start either way: tests of the page alone still run.
      web = await startWebServer();
      browser = await launchBrowser();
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
  try {
    await form.waitFor({ state: 'detached', timeout: PAGE_WAIT });
  } catch (failure) {
    // What the sign-in page says then (a refusal, a lost answer, the user it holds) is the clue.
    const said = await form.innerText({ timeout: 1000 }).catch(() => '(gone)');
    const chosen = await page.locator('#ln-user').inputValue({ timeout: 1000 }).catch(() => '(none)');
    throw new Error(`${userId} was not signed in: the page holds user ${chosen} and says ${JSON.stringify(said)}`, { cause: failure });
  }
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

/** The entries of a station's record of money still owed, as its data folder holds them (none without the file). */
export function owedEntriesIn(dataDir: string): Record<string, unknown>[] {
  const file = join(dataDir, 'owed.json');
  return existsSync(file) ? (JSON.parse(readFileSync(file, 'utf8')) as { entries: Record<string, unknown>[] }).entries : [];
}
