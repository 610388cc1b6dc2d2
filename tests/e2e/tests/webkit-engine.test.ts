import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { staffApi } from '../lib/api.ts';
import { pairedStation } from '../lib/station.ts';
import { startWebKit, webkitPending, type WebKitPage } from '../lib/webkit.ts';

// The program's own window draws with WebKitGTK, the browser tests with
// Chromium: the same claims in both engines, so that a difference between
// them shows here. Twenty payments kept at this till for the cashier (the
// station's record written before it starts, read by the page after its
// first drawing): the sign-in page draws every one of them; in both looks,
// by mouse and on touch, at 1024×768 the dock's count button brings each
// notice whole into view, the tallest kinds too, and the last one stays there
// while the page changes; the dock's band keeps within
// 30 % of the window, the sign-in page is not scaled down, and on touch its
// controls are a finger high and the number pad opens beside its card with
// keys a finger's size. Through the real relay and the development main PC.

const KEPT = 20;

/** The page driven by scripts run in it: the same for both engines. */
interface Engine {
  run<T, A extends unknown[]>(fn: (...args: A) => T | Promise<T>, ...args: A): Promise<T>;
  goto(url: string): Promise<void>;
  reload(): Promise<void>;
  resize(width: number, height: number): Promise<void>;
  screenshot(name: string): Promise<void>;
}

const chromiumEngine = (page: Page): Engine => ({
  run: (fn, ...args) => page.evaluate(`(${fn.toString()}).apply(null, ${JSON.stringify(args)})`),
  goto: async (url) => void (await page.goto(url)),
  reload: async () => void (await page.reload()),
  resize: (width, height) => page.setViewportSize({ width, height }),
  screenshot: async (name) => void (await page.screenshot({ path: join(import.meta.dirname, '../artifacts', `${name}.png`) })),
});

/**
 * Twenty payments kept for the cashier, among them the dock's tallest kinds:
 * on their way when the station stopped (₹101.00 up, their bills unknown to
 * the main PC, so each says it could not be read, with "Read the bill
 * again"), a refusal, two holds ended by a manager (one bill read, one not),
 * and, last, one whose bill holds a payment since its press (`since`).
 */
function keptPayments(since: { billId: string; invoiceNumber: string } | null = null) {
  const at = new Date(Date.now() - 60_000).toISOString();
  const by = { id: 'u-cashier', name: 'Cashier' };
  return Array.from({ length: KEPT }, (_, i) => {
    const minor = 10100 + i * 100;
    const text = `₹${(minor / 100).toFixed(2)} Cash`;
    const bill = i === KEPT - 1 && since ? since : i === KEPT - 4 && since ? since : { billId: `bill-kept-${i}`, invoiceNumber: `K-${100 + i}` };
    const ref = { ...bill, place: `T${i + 1}` };
    if (i === KEPT - 4 || i === KEPT - 3) {
      return { id: `ended-kept-${i}`, kind: 'ended', requestId: randomUUID(), text, by, at, endedBy: { id: 'u-manager', name: 'Manager' }, endedAt: at, ...ref };
    }
    const refused = i === KEPT - 2;
    return {
      id: `pay-kept-${i}`,
      kind: 'payment',
      requestId: randomUUID(),
      lines: [{ methodId: 'pm-cash', amountMinor: minor }],
      text,
      before: [],
      by,
      at,
      state: refused ? 'refused' : 'sending',
      why: refused ? 'Only 758.00 is left to pay.' : null,
      tries: 1,
      ...ref,
    };
  });
}

/** Waits in the page until `check` answers true (polled each 100 ms), and answers what it said last. */
async function until<T>(engine: Engine, what: string, fn: () => T, check: (value: T) => boolean, ms = 30_000): Promise<T> {
  const end = Date.now() + ms;
  // A page on its way (a reload) answers nothing yet.
  const ask = () => engine.run(fn).then((value) => ({ value }), (error: Error) => ({ error }));
  let last = await ask();
  while (!('value' in last) || !check(last.value)) {
    if (Date.now() > end) throw new Error(`${what}: still ${'value' in last ? JSON.stringify(last.value) : last.error.message}`);
    await new Promise((r) => setTimeout(r, 100));
    last = await ask();
  }
  return last.value;
}

/** What the sign-in page draws of its notices. */
const signInDrawn = () => {
  const box = document.querySelector('.signin__notices');
  const lines = Array.from(document.querySelectorAll('.signin__notices-list li'));
  const frame = document.querySelector('.signin__frame');
  const small = Array.from(document.querySelectorAll<HTMLElement>('.signin button, .signin select, .signin input:not([type="checkbox"])'))
    .filter((c) => c.getClientRects().length > 0)
    .map((c) => ({ name: (c.getAttribute('aria-label') ?? c.textContent ?? c.tagName).trim().slice(0, 30), r: c.getBoundingClientRect() }))
    .filter(({ r }) => r.height < 43.5)
    .map(({ name, r }) => `${name} ${Math.round(r.width)}×${Math.round(r.height)}`);
  return {
    lines: lines.length,
    boxHeight: box ? box.getBoundingClientRect().height : -1,
    linesDrawn: lines.filter((l) => l.getClientRects().length > 0 && l.getBoundingClientRect().height > 0).length,
    counts: Array.from(document.querySelectorAll('.signin .out-of-view')).map((b) => b.getAttribute('aria-label')),
    scaled: frame?.getAttribute('data-fit') ?? null,
    pageScrolls: document.scrollingElement!.scrollHeight > window.innerHeight + 1,
    // A finger high on touch (a till used by finger, or with a touch screen).
    small: ['primary', 'available'].includes(document.documentElement.getAttribute('data-touch') ?? '') ? small : [],
  };
};

/** The on-screen keyboard's keys under a finger's size, and whether it lies over the sign-in card. */
const padState = () => {
  const keys = Array.from(document.querySelectorAll('.vkb .vkb__key')).map((k) => ({ name: k.getAttribute('aria-label') ?? k.textContent ?? '', r: k.getBoundingClientRect() }));
  const vkb = document.querySelector('.vkb')?.getBoundingClientRect();
  const card = document.querySelector('.signin__card')!.getBoundingClientRect();
  return {
    keys: keys.length,
    small: keys.filter(({ r }) => r.height < 43.5 || r.width < 43.5).map(({ name, r }) => `${name} ${Math.round(r.width)}×${Math.round(r.height)}`),
    overCard: !!vkb && vkb.left < card.right && vkb.right > card.left && vkb.top < card.bottom && vkb.bottom > card.top,
  };
};

/** Signs the cashier in from the sign-in page, as React hears typing. */
const signInCashier = () => {
  const set = (el: HTMLInputElement | HTMLSelectElement, value: string, event: string) => {
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value')!.set!.call(el, value);
    el.dispatchEvent(new Event(event, { bubbles: true }));
  };
  set(document.querySelector<HTMLSelectElement>('#ln-user')!, 'u-cashier', 'change');
  set(document.querySelector<HTMLInputElement>('#ln-pin')!, '1357', 'input');
};

/** Where the dock's list stands, and which notices it shows whole. */
const dockState = () => {
  const dock = document.querySelector('aside[aria-label="Money to check"]');
  const list = dock?.querySelector<HTMLElement>('.notice-dock__list');
  if (!dock || !list) return null;
  const box = list.getBoundingClientRect();
  const view = { top: box.top + list.clientTop, bottom: box.top + list.clientTop + list.clientHeight };
  const notices = Array.from(list.children).map((n) => n.getBoundingClientRect());
  return {
    notices: notices.length,
    // The notices whole in the list's view, by their place in it.
    whole: notices.flatMap((n, i) => (n.top >= view.top - 0.5 && n.bottom <= view.bottom + 0.5 ? [i] : [])),
    tallest: Math.round(Math.max(0, ...notices.map((n) => n.height))),
    view: Math.round(view.bottom - view.top),
    scrollTop: list.scrollTop,
    below: dock.querySelector('.out-of-view--below')?.getAttribute('aria-label') ?? null,
    above: dock.querySelector('.out-of-view--above')?.getAttribute('aria-label') ?? null,
    bandShare: dock.getBoundingClientRect().height / window.innerHeight,
  };
};

describe('the program window’s engine (WebKitGTK) and Chromium draw the kept money alike', () => {
  const station = pairedStation();
  let webkit: WebKitPage | null = null;
  const pending = webkitPending();

  before(async () => {
    if (!pending) webkit = await startWebKit();
  });
  after(() => webkit?.close());

  it('Chromium: on the sign-in page a count press leaves the focus in PIN with its digits, a count button pressed from the keyboard hands the focus on when it goes, and the User ID list works by arrows, Enter and Escape', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    writeFileSync(join(station.dataDir, 'owed.json'), JSON.stringify({ entries: keptPayments() }));
    await station.restart();
    const page = await station.newPage({ viewport: { width: 1024, height: 768 } });
    try {
      await page.goto(`${PAGE_ORIGIN}/`);
      const form = page.getByRole('dialog', { name: 'Login Form' });
      const below = form.getByRole('button', { name: /more notices? below$/ });
      await below.waitFor();
      const pin = form.getByLabel('PIN', { exact: true });
      const focused = () => page.evaluate(() => (document.activeElement === document.body ? 'the page' : (document.activeElement?.id || document.activeElement?.getAttribute('aria-label') || document.activeElement?.tagName)));
      await pin.click();
      await page.keyboard.type('13');
      await below.click();
      await page.keyboard.type('5');
      assert.equal(await pin.inputValue(), '135', 'the digit typed after a count press reaches PIN');
      assert.equal(await focused(), 'ln-pin');

      // From the keyboard: the button below pressed until it goes; the focus goes to the one above.
      await below.focus();
      for (let i = 0; i < 40 && (await below.count()) > 0; i++) {
        await page.keyboard.press('Enter');
        await page.waitForTimeout(150);
      }
      assert.equal(await below.count(), 0, 'the button below goes once the last line is in view');
      assert.match(String(await focused()), /more notices? above$/, 'the focus is on the button above');

      // User ID: arrows move within the page's list, Enter chooses, Escape closes it and only it.
      const select = form.locator('#ln-user');
      const list = page.getByRole('listbox', { name: 'Choose your user ID' });
      const start = await select.inputValue();
      const ids = await select.locator('option').evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value).filter(Boolean));
      await select.focus();
      await page.keyboard.press('ArrowDown');
      await list.waitFor();
      await page.keyboard.press('Escape');
      await list.waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('alertdialog', { name: 'Close Tavolen' }).count(), 0, 'Escape closes the list alone');
      assert.equal(await focused(), 'ln-user');
      await page.keyboard.press('ArrowDown');
      await list.waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await list.waitFor({ state: 'detached' });
      assert.equal(await select.inputValue(), ids[Math.max(0, ids.indexOf(start)) + 2], 'two arrows down from the chosen user, then Enter');
      assert.equal(await focused(), 'ln-pin');
    } finally {
      await page.context().close();
    }
  });

  for (const name of ['WebKitGTK', 'Chromium'] as const) {
    it(`${name}: the sign-in page draws all ${KEPT} kept payments read after its first drawing; in both looks, mouse and touch, at 1024×768 the dock's button brings every notice whole into view and the last stays there as the page changes; the band keeps within 30 %`, async (t) => {
      if (station.skip(t)) return;
      if (name === 'WebKitGTK' && pending) return void t.skip(`PENDING: ${pending}`);
      const attempt = async () => {
        await station.reset();
        // T7's bill holds ₹1,000.00 Cash taken at another till since the last kept payment's press.
        const other = await staffApi('priya');
        const order = (await other.get('/api/v1/orders/ord-7')).body;
        const bill = (await other.get(`/api/v1/bills/${order.bill.id}`)).body;
        const cash = (await other.get('/api/v1/billing')).body.paymentMethods.find((m: { kind: string }) => m.kind === 'cash');
        await other.ok('POST', `/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: cash.id, amountMinor: 100000 }] });
        writeFileSync(join(station.dataDir, 'owed.json'), JSON.stringify({ entries: keptPayments({ billId: bill.id, invoiceNumber: bill.invoiceNumber }) }));
        await station.restart();
        let engine: Engine;
        let close = async () => undefined as void;
        if (name === 'WebKitGTK') engine = webkit!;
        else {
          const page = await station.newPage({ viewport: { width: 1024, height: 768 } });
          engine = chromiumEngine(page);
          close = () => page.context().close();
        }
        const found: string[] = [];
        const shot = (what: string) => engine.screenshot(`webkit-engine-${name.toLowerCase()}-${what}`);
        try {
          await engine.resize(1024, 768);
          // A fresh start: the page's storage keeps nothing of a signed-in user.
          await engine.goto(`${PAGE_ORIGIN}/`);
          await engine.run((key: string) => {
            sessionStorage.clear();
            localStorage.setItem(key, 'classic');
          }, 'merivopos.cashierTheme.u-cashier');
          for (const round of [1, 2]) {
            // Opened, then reloaded as a restart of the program does.
            if (round === 1) await engine.goto(`${PAGE_ORIGIN}/`);
            else await engine.reload();
            await new Promise((r) => setTimeout(r, 300));
            const drawn = await until(engine, 'the sign-in page lists the kept payments', signInDrawn, (s) => s.lines === KEPT);
            // Its buttons and sizes settle after the list is drawn.
            await new Promise((r) => setTimeout(r, 500));
            const settled = await engine.run(signInDrawn);
            const at = `${name}, sign-in page, load ${round}`;
            // The notices keep at least 96 px of the card.
            if (settled.boxHeight < 95.5) found.push(`${at}: the notices box is ${settled.boxHeight} px high (lines: ${drawn.lines})`);
            if (settled.linesDrawn !== KEPT) found.push(`${at}: ${settled.linesDrawn} of ${KEPT} lines drawn`);
            if (settled.counts.length === 0) found.push(`${at}: no button says what lies out of view`);
            if (settled.scaled) found.push(`${at}: scaled down (${settled.scaled})`);
            if (settled.pageScrolls) found.push(`${at}: the page is taller than the window`);
            for (const c of settled.small) found.push(`${at}: ${c} is under 44 px on touch`);
            if (round === 1) await shot('sign-in-1024x768');
          }

          // On touch: the page keeps its size, every control a finger high, and the number pad from PIN lies beside the card with keys a finger's size.
          await engine.run(() => {
            localStorage.setItem('merivopos.display.settings', JSON.stringify({ input: 'touch' }));
            localStorage.setItem('tavolen.keyboard.enabled', 'on');
          });
          await engine.reload();
          await new Promise((r) => setTimeout(r, 300));
          await until(engine, 'the sign-in page on touch lists the kept payments', signInDrawn, (s) => s.lines === KEPT);
          await new Promise((r) => setTimeout(r, 500));
          const touch = await engine.run(signInDrawn);
          if (touch.scaled) found.push(`${name}, sign-in page on touch: scaled down (${touch.scaled})`);
          if (touch.pageScrolls) found.push(`${name}, sign-in page on touch: the page is taller than the window`);
          for (const c of touch.small) found.push(`${name}, sign-in page on touch: ${c} is under 44 px`);
          await engine.run(() => {
            const field = document.querySelector<HTMLInputElement>('#ln-pin')!;
            field.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', isPrimary: true }));
            field.focus();
          });
          await until(engine, 'the number pad opens', padState, (p) => p.keys > 0);
          await new Promise((r) => setTimeout(r, 600));
          const pad = await engine.run(padState);
          await shot('sign-in-keypad-touch-1024x768');
          for (const key of pad.small) found.push(`${name}: the number pad's key ${key} is under 44 px`);
          if (pad.overCard) found.push(`${name}: the number pad lies over the sign-in card`);
          await engine.run(() => {
            localStorage.removeItem('merivopos.display.settings');
            localStorage.removeItem('tavolen.keyboard.enabled');
          });
          await engine.reload();
          await new Promise((r) => setTimeout(r, 300));
          await until(engine, 'the sign-in page lists the kept payments again', signInDrawn, (s) => s.lines === KEPT);

          // Each look with the mouse, then on touch (controls a finger high).
          for (const [look, input] of [['classic', 'mouse'], ['modern', 'mouse'], ['modern', 'touch'], ['classic', 'touch']] as const) {
            if (look === 'classic' && input === 'mouse') await engine.run(signInCashier);
            else {
              // Stored for the user, and the page loaded again.
              await engine.run(
                (key: string, theme: string, touch: boolean) => {
                  localStorage.setItem(key, theme);
                  if (touch) localStorage.setItem('merivopos.display.settings', JSON.stringify({ input: 'touch' }));
                },
                'merivopos.cashierTheme.u-cashier',
                look === 'classic' ? 'classic' : 'blue',
                input === 'touch',
              );
              await engine.reload();
              await new Promise((r) => setTimeout(r, 300));
              const where = await until(engine, 'the page after the reload', () => (document.querySelector('#ln-user') ? 'sign-in' : document.querySelector('aside[aria-label="Money to check"]') ? 'cashier' : ''), (w) => w !== '');
              if (where === 'sign-in') {
                await until(engine, 'the staff listed', () => document.querySelectorAll('#ln-user option').length > 1, (n) => n);
                await engine.run(signInCashier);
              }
            }
            const at = `${name}, ${look}, ${input}`;
            // Twenty notices never fit: a button says how many lie below.
            await until(engine, `the dock lists the kept payments (${look})`, dockState, (s) => s !== null && s.notices === KEPT && s.below !== null);
            await new Promise((r) => setTimeout(r, 500));
            const open = (await engine.run(dockState))!;
            if (open.bandShare > 0.3 + 0.5 / 768) found.push(`${at}: the dock's band is ${(open.bandShare * 100).toFixed(1)} % of the window`);
            // The button below brings in the next notice a press, up to the last: each one, the tallest kinds too, is shown whole.
            const seen = new Set(open.whole);
            let presses = 0;
            for (; presses <= KEPT + 2; presses++) {
              const state = (await engine.run(dockState))!;
              if (!state.below) break;
              await engine.run(() => document.querySelector<HTMLElement>('aside[aria-label="Money to check"] .out-of-view--below')!.click());
              await until(engine, 'the dock scrolls', dockState, (s) => s!.below !== state.below, 5000).catch(() => undefined);
              for (const i of (await engine.run(dockState))!.whole) seen.add(i);
              // A payment stopped on its way whose bill could not be read: three buttons.
              if (presses === 2) await shot(`dock-stopped-${look}-${input}-1024x768`);
            }
            const end = (await engine.run(dockState))!;
            if (!end.whole.includes(KEPT - 1) || end.below) found.push(`${at}: after ${presses} presses the last notice is not whole in view (${end.above}, ${end.below ?? 'none below'})`);
            const never = Array.from({ length: KEPT }, (_, i) => i).filter((i) => !seen.has(i));
            if (never.length > 0) found.push(`${at}: notices ${never.map((i) => i + 1).join(', ')} never whole in view (tallest ${end.tallest} px, view ${end.view} px)`);
            // The page changes (an element added): the list stays where it was brought.
            await engine.run(() => {
              const note = document.createElement('div');
              note.className = 'webkit-engine-probe';
              document.body.append(note);
            });
            await new Promise((r) => setTimeout(r, 800));
            const after = (await engine.run(dockState))!;
            if (!after.whole.includes(KEPT - 1) || after.below || Math.abs(after.scrollTop - end.scrollTop) > 1) {
              found.push(`${at}: once an element was added, the list went back from ${Math.round(end.scrollTop)} to ${Math.round(after.scrollTop)} px (${after.above}, ${after.below ?? 'none below'})`);
            }
            await shot(`dock-end-${look}-${input}-1024x768`);
          }
          // Wider, each notice takes fewer lines: the tallest still fits the view.
          await engine.resize(1366, 768);
          await new Promise((r) => setTimeout(r, 500));
          const wide = (await engine.run(dockState))!;
          if (wide.tallest > wide.view) found.push(`${name}, classic, touch, 1366×768: a notice ${wide.tallest} px high in a view of ${wide.view} px`);
          await shot('dock-end-classic-touch-1366x768');
        } finally {
          await close();
        }
        assert.deepEqual(found, [], found.join('\n'));
      };
      // A browser session that ends under the case (its window gone, the driver printing why) is not what the case
      // measures: it is said, and the case runs once more in a new session. A failed check fails at once.
      try {
        await attempt();
      } catch (error) {
        if (name !== 'WebKitGTK' || !/invalid session id/.test(String(error))) throw error;
        t.diagnostic(`the WebKitGTK session ended under the case, run again in a new one: ${String(error)}`);
        await webkit?.close();
        webkit = await startWebKit();
        await attempt();
      }
    });
  }
});
