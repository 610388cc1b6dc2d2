import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { pairedStation, signIn } from '../lib/station.ts';

// The Kitchen display's steps whose answer the development main PC loses
// after making them (`loseAnswer`), through the real relay: the step shows,
// no failure stays over it, and the main PC made it once.

describe('the Kitchen display after a lost answer', () => {
  const station = pairedStation({ kind: 'kitchen' });
  let page: Page;
  let cashier: StaffApi;

  before(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    page = await station.newPage();
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn(page, 'u-kitchen');
    await page.getByRole('heading', { name: 'Kitchen', exact: true }).waitFor();
  });

  const lose = (path: string) => control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path, loseAnswer: true, times: 1 });
  const faultUsed = async () => assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'the fault fired');
  const failure = () => page.locator('.kitchen__error');

  it('Ready, Served and a cancel request answered end without a failure line', async (t) => {
    if (station.skip(t)) return;
    const made = await cashier.ok('POST', '/api/v1/orders', {
      requestId: randomUUID(),
      orderType: 'takeaway',
      customerName: 'Lost Kitchen',
      items: [
        { menuItemId: 'it-butter-naan', quantity: 2 },
        { menuItemId: 'it-egg-curry', quantity: 1 },
      ],
    });
    const sent = (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order;
    const tickets = async () =>
      ((await cashier.ok('GET', '/api/v1/kitchen/tickets?recentMinutes=30')) as { orderNumber: number; ticketNumber: number; lines: { id: string; itemName: string; status: string }[] }[]).filter(
        (k) => k.orderNumber === sent.orderNumber,
      );
    const [ticket] = await tickets();
    const mine = page.getByRole('article', { name: `Ticket ${ticket.ticketNumber}` });
    await mine.waitFor();
    const statuses = async () => (await tickets())[0].lines.map((l) => l.status);

    await mine.getByRole('button', { name: 'Start', exact: true }).click();
    await eventually(statuses, (s) => s.every((x) => x === 'preparing'));

    // A cancel request for the egg curry, answered while its answer is lost.
    const curry = ticket.lines.find((l) => l.itemName === 'Egg Curry')!;
    const order = await cashier.ok('GET', `/api/v1/orders/${made.id}`);
    const history = await cashier.ok('GET', `/api/v1/orders/${made.id}/items/${curry.id}/history`);
    await cashier.ok('POST', `/api/v1/orders/${made.id}/items/${curry.id}/change`, { requestId: randomUUID(), expectedVersion: order.version, quantity: 0, seen: history.stages });
    const request = page.locator('.kcancel', { hasText: 'Egg Curry' });
    await lose('/api/v1/kitchen/changes/:id/resolve');
    await request.getByRole('button', { name: 'Stopped — cancel it' }).click();
    await request.waitFor({ state: 'detached' });
    await faultUsed();
    assert.deepEqual(await cashier.ok('GET', '/api/v1/kitchen/changes'), [], 'answered');

    for (const [step, status, shown] of [
      ['Ready', 'ready', () => mine.getByRole('button', { name: 'Served', exact: true }).waitFor()],
      ['Served', 'served', () => mine.waitFor({ state: 'detached' })],
    ] as const) {
      await lose('/api/v1/kitchen/tickets/:id/status');
      await mine.getByRole('button', { name: step, exact: true }).click();
      await eventually(statuses, (s) => s.length > 0 && s.every((x) => x === status));
      await faultUsed();
      // The reload the step raises shows it, and with it any failure line the step left.
      await shown();
      assert.equal(await failure().count(), 0, `no failure line after ${step}`);
    }
    await shootAtBothSizes(page, 'kitchen-lost-served');
  });

  it('a second tap on a card while its slow answer is on its way sends nothing', async (t) => {
    if (station.skip(t)) return;
    const made = await cashier.ok('POST', '/api/v1/orders', {
      requestId: randomUUID(),
      orderType: 'takeaway',
      customerName: 'Slow Kitchen',
      items: [{ menuItemId: 'it-butter-naan', quantity: 1 }],
    });
    const sent = (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order;
    const ticket = ((await cashier.ok('GET', '/api/v1/kitchen/tickets?recentMinutes=30')) as { orderNumber: number; ticketNumber: number }[]).find(
      (k) => k.orderNumber === sent.orderNumber,
    )!;
    const card = page.getByRole('article', { name: `Ticket ${ticket.ticketNumber}` });
    await card.getByRole('button', { name: 'Start', exact: true }).click();
    const ready = card.getByRole('button', { name: 'Ready', exact: true });
    await ready.waitFor();

    // Every Ready of a ticket is held 3 s at the main PC; the fault counts the requests that reach it.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/kitchen/tickets/:id/status', delayMs: 3000, times: 0 });
    try {
      const reached = async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as { hits: number }[])[0].hits;
      await ready.click();
      await eventually(reached, (n) => n === 1);
      // Past the page's own 700 ms guard, while the answer is still on its way.
      await page.waitForTimeout(1000);
      const waits = await ready.isDisabled();
      await ready.click({ force: true });
      await card.getByRole('button', { name: /Butter Naan/ }).click({ force: true });
      await card.getByRole('button', { name: 'Served', exact: true }).waitFor();
      await page.waitForTimeout(500);
      assert.equal(await reached(), 1, 'one tap, one request');
      assert.equal(waits, true, 'Ready waits for its answer');
      assert.equal(await failure().count(), 0);
    } finally {
      await control(station.mainPc, 'DELETE', '/dev/faults');
    }
  });

  it('an item marked out of stock while the answer is lost shows sold out with no failure', async (t) => {
    if (station.skip(t)) return;
    await page.getByRole('navigation', { name: 'Order steps' }).locator('button').last().click();
    const panel = page.getByRole('dialog', { name: 'Menu stock' });
    await panel.waitFor();
    await lose('/api/v1/menu/items/:id/availability');
    await panel.getByRole('button', { name: 'Mark Butter Naan out of stock' }).click();
    await panel.getByRole('button', { name: 'Mark Butter Naan back in stock' }).waitFor();
    await faultUsed();
    assert.equal(await panel.locator('.stock__error').count(), 0, 'no failure for a change that was made');
    const menu = await cashier.ok('GET', '/api/v1/menu');
    assert.equal(menu.items.find((i: { id: string }) => i.id === 'it-butter-naan').isAvailable, false);
    await screenshot(page, 'kitchen-lost-stock');
  });

  it('Ready cut on its way while another kitchen screen serves the ticket: gone with no failure; out of stock cut on its way while another screen marks the same: sold out with no failure', async (t) => {
    if (station.skip(t)) return;
    const other = await staffApi('ravi');
    /** Held at the main PC, then cut before it is made. */
    const cutSlowly = (path: string) => control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path, drop: true, delayMs: 3000, times: 1 });
    const made = await cashier.ok('POST', '/api/v1/orders', { requestId: randomUUID(), orderType: 'takeaway', customerName: 'Two Screens', items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    const sent = (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order;
    const ticket = ((await cashier.ok('GET', '/api/v1/kitchen/tickets?recentMinutes=30')) as { id: string; orderNumber: number; ticketNumber: number }[]).find((k) => k.orderNumber === sent.orderNumber)!;
    const card = page.getByRole('article', { name: `Ticket ${ticket.ticketNumber}` });
    await card.getByRole('button', { name: 'Start', exact: true }).click();
    const ready = card.getByRole('button', { name: 'Ready', exact: true });
    await ready.waitFor();
    await cutSlowly('/api/v1/kitchen/tickets/:id/status');
    await ready.click();
    await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);
    await other.ok('POST', `/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'ready' });
    await other.ok('POST', `/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'served' });
    await card.waitFor({ state: 'detached' });
    await page.waitForTimeout(500);
    assert.equal(await failure().count(), 0, 'no failure: the ticket stands past the step asked');
    const lines = ((await control(station.mainPc, 'GET', '/dev/orders')) as { id: string; lines: { status: string }[] }[]).find((o) => o.id === made.id)!.lines;
    assert.deepEqual(lines.map((l) => l.status), ['served']);

    const panel = page.getByRole('dialog', { name: 'Menu stock' });
    if (!(await panel.isVisible())) await page.getByRole('navigation', { name: 'Order steps' }).locator('button').last().click();
    await cutSlowly('/api/v1/menu/items/:id/availability');
    await panel.getByRole('button', { name: 'Mark Egg Curry out of stock' }).click();
    await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);
    await other.ok('POST', '/api/v1/menu/items/it-egg-curry/availability', { isAvailable: false });
    await panel.getByRole('button', { name: 'Mark Egg Curry back in stock' }).waitFor();
    await page.waitForTimeout(500);
    assert.equal(await panel.locator('.stock__error').count(), 0, 'no failure for an item that stands as asked');
    assert.equal((await cashier.ok('GET', '/api/v1/menu')).items.find((i: { id: string }) => i.id === 'it-egg-curry').isAvailable, false);
  });
});
