import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { RELAY } from '../lib/relays.ts';
import { pairedStation, signIn as signInByPin, type StaffId } from '../lib/station.ts';

// A Kitchen PC: the real relay paired with a kitchen code of the development
// main PC, the display in Chromium, and a cashier working through the main
// PC's own interface (through the relay, as a Cashier PC would).

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;

interface Ticket {
  id: string;
  ticketNumber: number;
  orderNumber: number;
  lines: { id: string; itemName: string; status: string }[];
  heldLines?: unknown[];
  cancelledLines?: unknown[];
}

async function api(token: string | null, method: string, path: string, body?: unknown): Promise<any> {
  const answer = await fetch(`${RELAY}${path}`, {
    method,
    headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  const value = text ? JSON.parse(text) : undefined;
  if (answer.status >= 300) throw new Error(`${method} ${path}: ${answer.status} ${text}`);
  return value;
}

async function signInByApi(username: string): Promise<string> {
  return (await api(null, 'POST', '/api/v1/auth/login', { username, password: `${username}-pass`, remember: false })).token;
}

describe('the Kitchen display on a Kitchen PC', () => {
  const station = pairedStation({ kind: 'kitchen' });
  let page: Page;
  let cashier = '';

  /** A takeaway order with these dishes, sent to the kitchen by the cashier. */
  async function cashierSends(customerName: string, items: { menuItemId: string; quantity: number }[]) {
    const order = await api(cashier, 'POST', '/api/v1/orders', { requestId: randomUUID(), orderType: 'takeaway', customerName, items });
    return (await api(cashier, 'POST', `/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).order;
  }
  async function ticketsOf(orderNumber: number): Promise<Ticket[]> {
    const all: Ticket[] = await api(cashier, 'GET', '/api/v1/kitchen/tickets?recentMinutes=30');
    return all.filter((t) => t.orderNumber === orderNumber);
  }
  /** The cashier asks to take a dish off altogether (the main PC plans how). */
  async function cashierTakesOff(orderId: string, lineId: string) {
    const order = await api(cashier, 'GET', `/api/v1/orders/${orderId}`);
    const history = await api(cashier, 'GET', `/api/v1/orders/${orderId}/items/${lineId}/history`);
    return (await api(cashier, 'POST', `/api/v1/orders/${orderId}/items/${lineId}/change`, { requestId: randomUUID(), expectedVersion: order.version, quantity: 0, seen: history.stages })).order;
  }
  const card = (ticketNumber: number | string) => page.getByRole('article', { name: `Ticket ${ticketNumber}` });
  const beeps = () => page.evaluate(() => (window as unknown as { __beeps: number }).__beeps);
  const stepButton = (name: RegExp) => page.getByRole('navigation', { name: 'Order steps' }).getByRole('button', { name });

  async function signIn(userId: StaffId) {
    await signInByPin(page, userId);
    await page.getByRole('heading', { name: 'Kitchen', exact: true }).waitFor({ timeout: 60_000 });
  }
  async function signOut() {
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  }
  async function shoot(name: string) {
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await screenshot(page, `kitchen-${name}-${width}x${height}`);
    }
    await resizeTo(page, 1366, 768);
  }

  before(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await signInByApi('priya');
    page = await station.newPage();
    // Count the display's beeps (each is one oscillator started), and note
    // when a tickets answer has been read, for the render time below.
    await page.addInitScript(() => {
      const w = window as unknown as { __beeps: number; __ticketsReadAt: number };
      w.__beeps = 0;
      w.__ticketsReadAt = 0;
      const start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function (...args: Parameters<typeof start>) {
        w.__beeps += 1;
        return start.apply(this, args);
      };
      const text = Response.prototype.text;
      Response.prototype.text = async function () {
        const body = await text.call(this);
        if (this.url.includes('/api/v1/kitchen/tickets')) w.__ticketsReadAt = performance.now();
        return body;
      };
    });
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn('u-kitchen');
  });

  it('a cashier’s send appears without reload and beeps once; sections filter; Start, a line, Ready and Served move it; Recall and Served bring it back', async (t) => {
    if (station.skip(t)) return;
    await page.locator('.kcard').first().waitFor({ timeout: 60_000 });
    assert.equal(await beeps(), 0, 'the first load never beeps');

    const order = await cashierSends('Meera', [
      { menuItemId: 'it-mutton-rogan', quantity: 1 },
      { menuItemId: 'it-butter-naan', quantity: 3 },
      { menuItemId: 'it-egg-bhurji', quantity: 1 },
    ]);
    const [ticket] = await ticketsOf(order.orderNumber);
    const mine = card(ticket.ticketNumber);
    await mine.waitFor({ timeout: 60_000 });
    await eventually(beeps, (n) => n === 1);
    assert.match((await mine.locator('.kcard__head').textContent())!, /Meera/);
    assert.equal((await mine.locator('.kcard__meta').textContent()), `Order #${order.orderNumber} · Priya Nair`);

    // The section choice asks the main PC for that section only.
    const sectionAsked = page.waitForRequest((r) => r.url().includes('/api/v1/kitchen/tickets?section=ks-tandoor&recentMinutes=30'));
    await page.getByRole('group', { name: 'Kitchen section' }).getByRole('button', { name: 'Tandoor' }).click();
    await sectionAsked;
    await eventually(() => mine.locator('.kline').allTextContents(), (lines) => lines.length === 1 && lines[0].includes('Butter Naan'));
    await page.getByRole('group', { name: 'Kitchen section' }).getByRole('button', { name: 'All' }).click();
    await eventually(() => mine.locator('.kline').count(), (n) => n === 3);
    // Back on all sections the answer holds tickets the section's answer did not: that beeps too.
    await eventually(beeps, (n) => n === 2);

    const statuses = async () => (await ticketsOf(order.orderNumber))[0].lines.map((l) => l.status);
    await mine.getByRole('button', { name: 'Start', exact: true }).click();
    await eventually(statuses, (s) => s.every((x) => x === 'preparing'));
    await eventually(() => mine.locator('.kline__status').allTextContents(), (s) => s.every((x) => x === 'Cooking'));
    await mine.getByRole('button', { name: /Mutton Rogan Josh/ }).click();
    await eventually(statuses, (s) => s[0] === 'ready' && s[1] === 'preparing');
    await mine.getByRole('button', { name: 'Ready', exact: true }).click();
    await eventually(statuses, (s) => s.every((x) => x === 'ready'));
    await mine.getByRole('button', { name: 'Served', exact: true }).click();
    await eventually(statuses, (s) => s.every((x) => x === 'served'));

    // Done: gone from the default view, back with Recall and with the Served step.
    await mine.waitFor({ state: 'detached', timeout: 60_000 });
    await page.getByRole('button', { name: 'Recall' }).click();
    await mine.waitFor();
    assert.match((await mine.getAttribute('class'))!, /kcard--done/);
    await page.getByRole('button', { name: 'Recall' }).click();
    await mine.waitFor({ state: 'detached' });
    await stepButton(/Served/).click();
    await mine.waitFor();
    await stepButton(/^All$/).click();
    assert.equal(await beeps(), 2, 'moving dishes never beeps');
  });

  it('cancel requests: "Stopped — cancel it" takes the dish off, "Already made — keep it" keeps it', async (t) => {
    if (station.skip(t)) return;
    const order = await cashierSends('Kabir', [
      { menuItemId: 'it-egg-curry', quantity: 1 },
      { menuItemId: 'it-palak-paneer', quantity: 1 },
    ]);
    const [ticket] = await ticketsOf(order.orderNumber);
    const mine = card(ticket.ticketNumber);
    await mine.getByRole('button', { name: 'Start', exact: true }).click();
    await eventually(async () => (await ticketsOf(order.orderNumber))[0].lines.map((l) => l.status), (s) => s.every((x) => x === 'preparing'));
    for (const line of ticket.lines) await cashierTakesOff(order.id, line.id);

    const requests = page.getByRole('region', { name: 'Cancel requests' });
    await requests.getByText('Cancel 1 × Egg Curry?').waitFor({ timeout: 60_000 });
    await requests.getByText('Cancel 1 × Palak Paneer?').waitFor();
    assert.equal(await mine.getByText('Cancel asked').count(), 2);
    assert.match((await requests.locator('.kcancel').first().textContent())!, /Order · #\d+ · it is being prepared“Customer changed the order” — Priya Nair, 0 min ago/);
    await page.locator('.kitchen__body').evaluate((body) => body.scrollTo(0, 0));
    await shoot('cancel-requests');

    await requests.locator('.kcancel', { hasText: 'Egg Curry' }).getByRole('button', { name: 'Stopped — cancel it' }).click();
    await requests.locator('.kcancel', { hasText: 'Egg Curry' }).waitFor({ state: 'detached', timeout: 60_000 });
    await requests.locator('.kcancel', { hasText: 'Palak Paneer' }).getByRole('button', { name: 'Already made — keep it' }).click();
    await requests.waitFor({ state: 'detached', timeout: 60_000 });
    const after = await api(cashier, 'GET', `/api/v1/orders/${order.id}`);
    assert.deepEqual(
      after.items.map((l: { itemName: string; status: string }) => [l.itemName, l.status]),
      [['Egg Curry', 'cancelled'], ['Palak Paneer', 'preparing']],
    );
    await eventually(() => mine.locator('.kline').allTextContents(), (lines) => lines.length === 1 && lines[0].includes('Palak Paneer'));
  });

  it('hold and cancel notice cards; the Stock button at the end of the steps opens the stock panel; full screen', async (t) => {
    if (station.skip(t)) return;
    let order = await cashierSends('Tara', [
      { menuItemId: 'it-water', quantity: 2 },
      { menuItemId: 'it-egg-bhurji', quantity: 1 },
      { menuItemId: 'it-medu-vada', quantity: 1 },
    ]);
    const [water, egg] = order.items;
    order = await api(cashier, 'POST', `/api/v1/orders/${order.id}/items/${water.id}/hold`, { expectedVersion: order.version });
    order = (await api(cashier, 'POST', `/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).order;
    await cashierTakesOff(order.id, egg.id);

    const tickets = await ticketsOf(order.orderNumber);
    const notices = tickets.filter((x) => x.lines.length === 0);
    assert.equal(notices.length, 2);
    const hold = card(notices[0].ticketNumber);
    const cancel = card(notices[1].ticketNumber);
    await hold.getByText('Hold notice · nothing to make yet').waitFor({ timeout: 60_000 });
    await cancel.getByText('Cancel notice · nothing to make').waitFor();
    assert.match((await cancel.locator('.kcard__off--cancelled').textContent())!, /Cancelled · do not make1× Egg Bhurji/);
    assert.match((await hold.locator('.kcard__off--held').textContent())!, /On hold · do not make yet2× Mineral Water 1 L/);
    const first = card(tickets[0].ticketNumber);
    assert.deepEqual(await first.locator('.kline').count(), 1, 'only the vada is left to make on the first ticket');
    await page.locator('.kcard', { has: page.getByText('Hold notice · nothing to make yet') }).last().scrollIntoViewIfNeeded();
    await shoot('notices');

    const stock = page.getByRole('navigation', { name: 'Order steps' }).locator('button').last();
    assert.equal(await stock.getAttribute('title'), 'Mark items out of stock, and back in stock');
    const menu = await api(cashier, 'GET', '/api/v1/menu');
    const out = menu.items.filter((i: { isActive: boolean; isAvailable: boolean }) => i.isActive && !i.isAvailable).length;
    assert.equal(await stock.textContent(), `Stock${out}`);
    await stock.click();
    const panel = page.getByRole('dialog', { name: 'Menu stock' });
    await panel.waitFor();
    await panel.getByText(`${out} out of stock`).waitFor();
    await shoot('stock');
    await panel.getByRole('button', { name: 'Close stock' }).click();
    await panel.waitFor({ state: 'detached' });

    // Full screen: the bar gives way to the back-to-normal button; Escape brings it back.
    await page.getByRole('button', { name: 'Full screen' }).click();
    const back = page.getByRole('button', { name: 'Back to normal view' });
    await back.waitFor();
    assert.equal(await page.locator('.kbar').count(), 0);
    assert.match(await back.evaluate((b) => getComputedStyle(b).backgroundImage), /gradient/);
    await page.keyboard.press('Escape');
    await page.locator('.kbar').waitFor();
  });

  it('a user without kitchen.update sees the display but moves nothing', async (t) => {
    if (station.skip(t)) return;
    const order = await cashierSends('Diya', [{ menuItemId: 'it-egg-curry', quantity: 1 }]);
    const [ticket] = await ticketsOf(order.orderNumber);
    await signOut();
    await signIn('u-cashier');
    const mine = card(ticket.ticketNumber);
    await mine.waitFor({ timeout: 60_000 });
    assert.equal(await mine.getByRole('button', { name: /Egg Curry/ }).isDisabled(), true);
    assert.equal(await page.locator('.kcard__action').count(), 0, 'no card has a footer button');
    const kitchen = await signInByApi('ravi');
    await api(kitchen, 'POST', `/api/v1/kitchen/lines/${ticket.lines[0].id}/status`, { status: 'preparing' });
    await cashierTakesOff(order.id, ticket.lines[0].id);
    const requests = page.getByRole('region', { name: 'Cancel requests' });
    await requests.getByText('Cancel 1 × Egg Curry?').waitFor({ timeout: 60_000 });
    assert.equal(await requests.getByRole('button').count(), 0);
    await shoot('read-only');
    await signOut();
  });

  it('with the large restaurant: 80 open tickets render, and an update redraws quickly', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    cashier = await signInByApi('priya');
    // Top the large restaurant up to a busy kitchen: 80 open tickets, 400 lines in all.
    const menu = await api(cashier, 'GET', '/api/v1/menu');
    const plain = menu.items.filter((i: { isActive: boolean; isAvailable: boolean; variants: unknown[]; modifierGroupIds: string[]; priceMinor: number | null }) =>
      i.isActive && i.isAvailable && i.variants.length === 0 && i.modifierGroupIds.length === 0 && i.priceMinor !== null);
    const open = async () => {
      const all: Ticket[] = await api(cashier, 'GET', '/api/v1/kitchen/tickets?recentMinutes=30');
      const active = all.filter((x) => x.lines.some((l) => l.status !== 'served'));
      return { tickets: active.length, lines: active.reduce((a, x) => a + x.lines.length, 0) };
    };
    const before = await open();
    const orders = Math.max(0, 80 - before.tickets);
    const per = Math.min(8, Math.max(1, Math.ceil((400 - before.lines) / Math.max(1, orders))));
    // Distinct dishes per order, so each is a line of its own.
    await Promise.all(
      Array.from({ length: orders }, (_, i) =>
        cashierSends(`Guest ${i + 1}`, Array.from({ length: per }, (_, k) => ({ menuItemId: plain[(i * per + k) % plain.length].id, quantity: 1 + (k % 3) }))),
      ),
    );
    const count = await open();
    assert.ok(count.tickets >= 80 && count.lines >= 400, JSON.stringify(count));
    console.log(`kitchen with the large seed: ${count.tickets} open tickets, ${count.lines} lines`);

    await signIn('u-kitchen');
    await eventually(() => page.locator('.kcard').count(), (n) => n >= 80);
    await shoot('full');

    // Render time of an update: from the end of the tickets answer to the
    // first frame after the grid changed, for a dish moved by the kitchen.
    const kitchen = await signInByApi('ravi');
    const all: Ticket[] = await api(kitchen, 'GET', '/api/v1/kitchen/tickets?recentMinutes=30');
    const sent = all.flatMap((x) => x.lines).filter((l) => l.status === 'sent');
    const samples: number[] = [];
    for (const line of sent.slice(0, 6)) {
      await page.evaluate(() => {
        const w = window as unknown as { __render: Promise<number>; __ticketsReadAt: number };
        w.__ticketsReadAt = 0;
        w.__render = new Promise((resolve) => {
          const grid = document.querySelector('.kitchen__grid')!;
          const mutations = new MutationObserver(() => {
            if (!w.__ticketsReadAt) return;
            mutations.disconnect();
            const readAt = w.__ticketsReadAt;
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - readAt)));
          });
          mutations.observe(grid, { subtree: true, childList: true, characterData: true, attributes: true });
        });
      });
      await api(kitchen, 'POST', `/api/v1/kitchen/lines/${line.id}/status`, { status: 'preparing' });
      samples.push(await page.evaluate(() => (window as unknown as { __render: Promise<number> }).__render));
    }
    samples.sort((a, b) => a - b);
    console.log(`update render with ${count.tickets} tickets: median ${samples[samples.length >> 1].toFixed(1)} ms, max ${samples.at(-1)!.toFixed(1)} ms (${samples.map((s) => s.toFixed(1)).join(', ')})`);
    // Generous bounds: the figure for the note is printed above; these only catch a stall.
    assert.ok(samples[samples.length >> 1] < 250, 'an update shows without a visible stall');

    // The clock renews every second: no long task while nothing changes.
    const longest = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          let worst = 0;
          const observer = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) worst = Math.max(worst, entry.duration);
          });
          observer.observe({ type: 'longtask' });
          setTimeout(() => {
            observer.disconnect();
            resolve(worst);
          }, 3_000);
        }),
    );
    console.log(`longest task over 3 s of clock ticks: ${longest.toFixed(0)} ms`);
    assert.ok(longest < 150, 'clock ticks never stall the page');
  });

  it('a kitchen-only user signed in on a Cashier PC gets the Kitchen display', async (t) => {
    if (station.skip(t)) return;
    await signOut();
    await fetch(`${RELAY}/kesta/forget`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
    const paired = await fetch(`${RELAY}/kesta/pair`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ host: '127.0.0.1', port: station.mainPc.port, code: station.mainPc.pairingCode, fingerprint: station.mainPc.fingerprint }),
    });
    assert.equal((await paired.json()).kind, 'cashier');
    await page.reload();
    await signIn('u-kitchen');
    const view: Locator = page.getByRole('heading', { name: 'Kitchen', exact: true });
    assert.equal(await view.count(), 1);
  });
});
