import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation, type StaffId } from '../lib/station.ts';

// Two stations at once through the real relay and the development main PC:
// one station's write is cut on its way (`drop`, nothing is made) while the
// other station makes the same change. The first station must never take
// the other's record for its own; counted from what the main PC recorded.
// And writes whose look at the press failed before the answer was lost.

describe('a lost answer beside another station', () => {
  const station = pairedStation();
  let pages: Page[] = [];

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
  });
  afterEach(async (t) => {
    for (const page of pages) {
      if (page.isClosed()) continue;
      await screenshot(page, `two-last-${t.name.slice(0, 30).replace(/\W+/g, '-')}`).catch(() => undefined);
      await page.context().close();
    }
    pages = [];
  });

  const fault = (body: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { times: 1, ...body });
  /** The next write to the route is held a while at the main PC, then cut: it is never made. */
  const dropSlowly = (method: string, path: string) => fault({ method, path, drop: true, delayMs: 2500 });
  const loseAnswer = (method: string, path: string) => fault({ method, path, loseAnswer: true });
  /** Every fault asked for has been met by a request. */
  const taken = () => eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);

  async function harness(query: Record<string, string>, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    page.setDefaultTimeout(15_000);
    await openHarness(page, { signin: `${user}:${user}-pass`, ...query });
    return page;
  }
  async function cashierControl(userId: StaffId): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    page.setDefaultTimeout(15_000);
    await openCashierControl(page, userId, 'classic');
    return page;
  }
  const unsure = (scope: Page | Locator) => scope.getByRole('alert').filter({ hasText: 'the main PC may have recorded this' });

  async function cashInDialog(page: Page, amount: string) {
    await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Cash in' }).click();
    const move = page.getByRole('dialog', { name: 'Cash in' });
    await move.getByLabel(/^Amount/).fill(amount);
    await move.getByLabel(/^Reason/).fill('change from bank');
    return move;
  }

  async function openShift(): Promise<{ owner: StaffApi; cashIn: () => Promise<number> }> {
    const owner = await staffApi('anita');
    const { shift } = (await owner.post('/api/v1/shifts', { openingCashMinor: 0 })).body;
    return { owner, cashIn: async () => (await owner.get(`/api/v1/shifts/${shift.id}`)).body.cashInMinor };
  }

  it('cash in: another station’s same ₹100 is not taken for this press', async (t) => {
    if (station.skip(t)) return;
    const { cashIn } = await openShift();
    const [here, there] = await Promise.all([cashierControl('u-owner'), cashierControl('u-owner')]);
    const mine = await cashInDialog(here, '100');
    const theirs = await cashInDialog(there, '100');

    await dropSlowly('POST', '/api/v1/shifts/:id/cash');
    await mine.getByRole('button', { name: 'Record' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Record' }).click();
    await theirs.waitFor({ state: 'detached' });

    await unsure(mine).waitFor();
    assert.match(await unsure(mine).innerText(), /Cash in on this shift now: ₹100\.00\./);
    assert.equal(await mine.getByLabel(/^Amount/).inputValue(), '100', 'what was typed stays');
    assert.equal(await cashIn(), 10000, 'one record: the other station’s');
    await shootAtBothSizes(here, 'lost-two-cash-in');

    // Sending again is the cashier's choice, and makes one more record.
    await mine.getByRole('button', { name: 'Record again' }).click();
    await mine.waitFor({ state: 'detached' });
    assert.equal(await cashIn(), 20000);
  });

  it('cash in: the shift could not be read at the press, then the answer was lost', async (t) => {
    if (station.skip(t)) return;
    const { cashIn } = await openShift();
    const page = await cashierControl('u-owner');
    const move = await cashInDialog(page, '100');
    await fault({ method: 'GET', path: '/api/v1/shifts/:id', status: 500, code: 'INTERNAL', message: 'The main PC failed.' });
    await loseAnswer('POST', '/api/v1/shifts/:id/cash');
    await move.getByRole('button', { name: 'Record' }).click();
    await unsure(move).waitFor();
    await taken();
    assert.match(await unsure(move).innerText(), /Cash in on this shift now: ₹100\.00\./);
    assert.equal(await move.getByRole('button', { name: 'Record', exact: true }).count(), 0, 'no plain Record to press again');
    assert.equal(await cashIn(), 10000, 'one press, one record');
  });

  /** The bill of order #1001, found by its number: the demo's bills may lie on the day before, seen from the browser. */
  async function billView(page: Page) {
    await page.getByPlaceholder(/Invoice or order number/).fill('1001');
    await page.locator('.bills-table__row', { hasText: '#1001 ' }).click();
    const view = page.locator('.dialog.bill-view');
    await view.getByText('TAX INVOICE', { exact: false }).first().waitFor();
    return view;
  }

  async function refundDialog(page: Page) {
    const view = await billView(page);
    await view.getByRole('button', { name: 'Refund' }).click();
    const refund = page.getByRole('dialog', { name: /^Refund / });
    await refund.getByLabel(/^Amount/).fill('120');
    await refund.getByLabel(/^Reason/).fill('Cold soup');
    await refund.getByLabel(/Manager username/).fill('vikram');
    await refund.getByLabel(/Manager PIN/).fill('24680');
    return refund;
  }

  it('refund: another station’s same refund is not taken for this press', async (t) => {
    if (station.skip(t)) return;
    const cashier = await staffApi('priya');
    const [here, there] = await Promise.all([harness({ screen: 'bills', look: 'classic' }), harness({ screen: 'bills', look: 'classic' })]);
    const mine = await refundDialog(here);
    const theirs = await refundDialog(there);

    await dropSlowly('POST', '/api/v1/bills/:id/refund');
    await mine.getByRole('button', { name: 'Refund' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Refund' }).click();
    await theirs.waitFor({ state: 'detached' });

    await unsure(mine).waitFor();
    assert.match(await unsure(mine).innerText(), /Refunded on this bill now: ₹120\.00\./);
    const order = (await cashier.get('/api/v1/orders/ord-1')).body;
    const bill = (await cashier.get(`/api/v1/bills/${order.bill.id}`)).body;
    assert.deepEqual(
      bill.payments.filter((p: { kind: string }) => p.kind === 'refund').map((p: { amountMinor: number }) => p.amountMinor),
      [12000],
      'one refund: the other station’s',
    );
    await mine.getByRole('button', { name: 'Refund again' }).waitFor();
    await shootAtBothSizes(here, 'lost-two-refund');
  });

  it('tip: after a bill that could not be read again, a lost tip is not counted twice', async (t) => {
    if (station.skip(t)) return;
    const cashier = await staffApi('priya');
    const page = await harness({ screen: 'bills', look: 'classic' });
    const view = await billView(page);
    const tipsNow = async () => {
      const order = (await cashier.get('/api/v1/orders/ord-1')).body;
      return (await cashier.get(`/api/v1/bills/${order.bill.id}`)).body.tipsMinor;
    };
    const tip = page.getByRole('dialog', { name: /^Tip for / });

    // The first tip: the bill view's reload after it fails and says so.
    await view.getByRole('button', { name: 'Tip' }).click();
    await tip.getByLabel(/^Tip/).fill('50');
    // Two reads fail: the tip's own look at the press, then the view's reload.
    await fault({ method: 'GET', path: '/api/v1/bills/:id', status: 500, code: 'INTERNAL', message: 'The main PC failed.', times: 2 });
    await tip.getByRole('button', { name: 'Save tip' }).click();
    await view.getByText('Tip saved.').waitFor();
    await view.getByRole('alert').filter({ hasText: 'The main PC failed.' }).waitFor();

    // The second tip's answer is lost: the screen cannot tell it from another's.
    await loseAnswer('POST', '/api/v1/bills/:id/tips');
    await view.getByRole('button', { name: 'Tip' }).click();
    await tip.getByLabel(/^Tip/).fill('50');
    await tip.getByRole('button', { name: 'Save tip' }).click();
    await unsure(tip).waitFor();
    await taken();
    assert.match(await unsure(tip).innerText(), /Tips on this bill now: ₹100\.00\./);
    assert.equal(await tipsNow(), 10000, 'two presses, two tips');
    await shootAtBothSizes(page, 'lost-tip-unsure');
  });

  it('"+" on a dish: another station’s "+" is not taken for this press', async (t) => {
    if (station.skip(t)) return;
    const cashier = await staffApi('priya');
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [{ menuItemId: 'it-egg-bhurji', quantity: 1 }] });
    const screen = async () => {
      const page = await harness({ screen: 'order', order: created.id, look: 'classic', theme: 'classic' });
      const row = page.getByRole('region', { name: 'Order and KOT' }).locator('.dish-row', { hasText: 'Egg Bhurji' });
      await row.waitFor();
      return { page, row };
    };
    const [here, there] = await Promise.all([screen(), screen()]);

    await dropSlowly('POST', '/api/v1/orders/:id/items');
    await here.row.getByRole('button', { name: 'Increase Egg Bhurji' }).click();
    await taken();
    await there.row.getByRole('button', { name: 'Increase Egg Bhurji' }).click();
    await there.row.locator('.dish-row__qty', { hasText: '2' }).waitFor();

    const error = here.page.getByRole('region', { name: 'Order and KOT' }).locator('.panel-error');
    await error.filter({ hasText: 'changed on another screen' }).waitFor();
    await here.row.locator('.dish-row__qty', { hasText: '2' }).waitFor();
    const units = (await cashier.get(`/api/v1/orders/${created.id}`)).body.items.reduce((n: number, l: { quantity: number }) => n + l.quantity, 0);
    assert.equal(units, 2, 'one unit added: the other station’s');
  });

  it('waiting list: another station’s same party is not taken for this press; seating checks the table', async (t) => {
    if (station.skip(t)) return;
    const cashier = await staffApi('priya');
    const named = async (name: string) => ((await cashier.get('/api/v1/waiting')).body as { guestName: string; status: string; tableName: string | null }[]).filter((w) => w.guestName === name);
    type Screen = { page: Page; list: Locator };
    const screen = async (): Promise<Screen> => {
      const page = await harness({ screen: 'outside', tab: 'reservations' });
      const list = page.getByRole('region', { name: 'Waiting list' });
      await list.locator('.waiting-card', { hasText: 'Deepa' }).waitFor();
      return { page, list };
    };
    const [here, there] = await Promise.all([screen(), screen()]);
    const addDialog = async ({ page, list }: Screen) => {
      await list.getByRole('button', { name: 'Add guests' }).click();
      const add = page.getByRole('dialog', { name: 'Add guests to the waiting list' });
      await add.getByLabel('How many guests').fill('3');
      await add.getByLabel('Name (optional)').fill('Two Screens');
      return add;
    };
    const mine = await addDialog(here);
    const theirs = await addDialog(there);
    await dropSlowly('POST', '/api/v1/waiting');
    await mine.getByRole('button', { name: 'Add to the list' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Add to the list' }).click();
    await theirs.waitFor({ state: 'detached' });
    await unsure(mine).waitFor();
    assert.match(await unsure(mine).innerText(), /On the list now: #\d+ Two Screens · 3 guests\./);
    assert.equal((await named('Two Screens')).length, 1, 'one token: the other station’s');
    await shootAtBothSizes(here.page, 'lost-two-waiting');
    await mine.getByRole('button', { name: 'Cancel' }).click();

    // Seating: this station asks for T8 and is cut; the other seats them at T6.
    const seatDialog = async ({ page, list }: Screen, table: string) => {
      await list.locator('.waiting-card', { hasText: 'Two Screens' }).getByRole('button', { name: 'Seat' }).click();
      const seat = page.getByRole('dialog', { name: /^Seat token/ });
      await seat.getByRole('combobox', { name: 'Free table' }).selectOption(table);
      return seat;
    };
    const seatHere = await seatDialog(here, 't-hall-8');
    const seatThere = await seatDialog(there, 't-hall-6');
    await dropSlowly('POST', '/api/v1/waiting/:id/status');
    await seatHere.getByRole('button', { name: 'Seat them' }).click();
    await taken();
    await seatThere.getByRole('button', { name: 'Seat them' }).click();
    await seatThere.waitFor({ state: 'detached' });
    await seatHere.getByRole('alert').waitFor();
    assert.equal(await seatHere.isVisible(), true, 'no success for a seating that was not made');
    const [party] = await named('Two Screens');
    assert.deepEqual([party.status, party.tableName], ['seated', 'T6'], 'seated where the other station asked');
  });
});
