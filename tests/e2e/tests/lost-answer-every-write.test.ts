import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { panel, tableCard } from '../lib/cashierScreens.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation, signIn } from '../lib/station.ts';

// The writes beyond the orders, bills and charges: each press whose answer
// is lost, or cut on its way while another till (Vikram, or a second kitchen
// screen: a second staff session through the relay) makes the same change,
// ends as what the main PC holds now. A record the other till's write would
// have made too is listed, never taken as this press's; a lost answer whose
// outcome nothing read says it may have been made; a decision, a sum of cash
// or a bill is shown only as the main PC holds it. Through the real relay and
// the development main PC, counted from what the main PC recorded.

const SINCE = /by this press or at another station\./;

describe('every write, after a lost answer', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  let vikram: StaffApi;
  const pages = pagesClosedAfterEach('every-write');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    vikram = await staffApi('vikram');
  });

  const fault = (body: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { times: 1, ...body });
  /** Held at the main PC, then cut before it is made: the other till's same write lands meanwhile. */
  const cutSlowly = (method: string, path: string) => fault({ method, path, drop: true, delayMs: 3000 });
  /** Every fault asked for has been met by a request. */
  const taken = () => eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);
  const money = (minor: number) => `₹${(minor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

  async function harness(query: Record<string, string>, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { signin: `${user}:${user}-pass`, ...query });
    return page;
  }
  async function cashierControl(): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    return page;
  }
  /** A dine-in order on a free table with its dishes sent to the kitchen. */
  async function sentOrder(tableId: string, items = [{ menuItemId: 'it-dal-makhani', quantity: 1 }]) {
    const made = await openOrder(cashier, { orderType: 'dine_in', tableId, guests: 2, items });
    return (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order;
  }

  describe('a record another till’s same write would have made is listed, never taken as this press’s', () => {
    it('a booking and a waiting-list party cut on their way while Vikram makes the same: each form says what came since, one record each', async (t) => {
      if (station.skip(t)) return;
      const page = await harness({ screen: 'outside', tab: 'reservations' });
      const list = page.getByRole('region', { name: 'Waiting list' });
      await list.locator('.waiting-card', { hasText: 'Deepa' }).waitFor();

      await page.getByRole('button', { name: 'New reservation' }).click();
      const form = page.getByRole('dialog', { name: 'New reservation' });
      await form.getByRole('combobox', { name: 'Table' }).selectOption('t-hall-1');
      await form.getByLabel('Customer name').fill('Leela Nair');
      await form.getByLabel('Guests').fill('3');
      const [date, time] = [await form.getByLabel('Date').inputValue(), await form.getByLabel('Time').inputValue()];
      // The moment as the form sends it: the typed local time in the browser's zone.
      const reservedFor = await page.evaluate(([d, tm]) => new Date(`${d}T${tm}`).toISOString(), [date, time]);
      await cutSlowly('POST', '/api/v1/reservations');
      await form.getByRole('button', { name: 'Book table' }).click();
      await taken();
      await vikram.ok('POST', '/api/v1/reservations', { tableId: 't-hall-1', customerName: 'Leela Nair', phone: '', guests: 3, reservedFor, notes: '' });
      const booked = form.getByRole('alert').filter({ hasText: 'Since you pressed: Leela Nair at T1, ' });
      await booked.waitFor();
      assert.match(await booked.innerText(), SINCE);
      const bookings = ((await cashier.ok('GET', '/api/v1/reservations')) as { customerName: string }[]).filter((r) => r.customerName === 'Leela Nair');
      assert.equal(bookings.length, 1, 'one booking: Vikram’s');
      await form.getByRole('button', { name: 'Cancel' }).click();

      await list.getByRole('button', { name: 'Add guests' }).click();
      const add = page.getByRole('dialog', { name: 'Add guests to the waiting list' });
      await add.getByLabel('How many guests').fill('3');
      await add.getByLabel('Name (optional)').fill('Two Tills Party');
      await cutSlowly('POST', '/api/v1/waiting');
      await add.getByRole('button', { name: 'Add to the list' }).click();
      await taken();
      await vikram.ok('POST', '/api/v1/waiting', { guestName: 'Two Tills Party', phone: '', partySize: 3, notes: '' });
      const listed = add.getByRole('alert').filter({ hasText: /Since you pressed: #\d+ Two Tills Party · 3 guests, by this press or at another station\./ });
      await listed.waitFor();
      await shootAtBothSizes(page, 'every-write-waiting-since');
      const tokens = ((await cashier.ok('GET', '/api/v1/waiting')) as { guestName: string }[]).filter((w) => w.guestName === 'Two Tills Party');
      assert.equal(tokens.length, 1, 'one token: Vikram’s');
    });

    it('a new customer and a shared table on T5 cut on their way while Vikram makes the same: listed, and used or opened only when pressed; one customer, one T5 A', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await tableCard(page, 'T5').click();
      await panel(page).locator('.order-card__title', { hasText: /^Table T5$/ }).waitFor();
      const orderId = ((await cashier.ok('GET', '/api/v1/orders')) as { id: string; tableId: string }[]).find((o) => o.tableId === 't-hall-5')!.id;

      await page.getByRole('button', { name: /^(Choose a saved customer|Change the customer)$/ }).first().click();
      const book = page.getByRole('dialog', { name: 'Choose customer' });
      await book.getByLabel('Search customers').fill('9845033333');
      await book.getByRole('button', { name: 'New customer' }).click();
      const form = page.getByRole('dialog', { name: 'New customer' });
      await form.getByLabel('Name').fill('Two Tills Guest');
      await cutSlowly('POST', '/api/v1/customers');
      await form.getByRole('button', { name: 'Save customer' }).click();
      await taken();
      const theirs = (await vikram.ok('POST', '/api/v1/customers', { name: 'Two Tills Guest', phone: '9845033333' })).customer;
      await form.getByRole('alert').filter({ hasText: 'Since you pressed: Two Tills Guest · 9845033333 was saved to the customer book, by this press or at another station.' }).waitFor();
      assert.equal((await cashier.ok('GET', `/api/v1/orders/${orderId}`)).customerId, null, 'not put on the order unasked');
      await form.getByRole('button', { name: 'Use Two Tills Guest' }).click();
      await form.waitFor({ state: 'detached' });
      await page.locator('.people__person').filter({ hasText: 'Two Tills Guest' }).waitFor();
      const named = ((await cashier.ok('GET', '/api/v1/customers?search=9845033333')) as { id: string }[]).map((c) => c.id);
      assert.deepEqual(named, [theirs.id], 'one customer: Vikram’s');
      assert.equal((await cashier.ok('GET', `/api/v1/orders/${orderId}`)).customerId, theirs.id);

      await page.getByRole('button', { name: 'Share Table' }).click();
      const share = page.getByRole('dialog', { name: 'Share Table' });
      await share.getByText('New table:').waitFor();
      await cutSlowly('POST', '/api/v1/tables/:id/share');
      await share.getByRole('button', { name: 'OK' }).click();
      await taken();
      await vikram.ok('POST', '/api/v1/tables/t-hall-5/share', { suffix: 'A' });
      await share.getByRole('alert').filter({ hasText: 'Since you pressed: T5 A was made, by this press or at another station.' }).waitFor();
      await shootAtBothSizes(page, 'every-write-shared-since');
      await share.getByRole('button', { name: 'Open T5 A' }).click();
      await panel(page).locator('.order-card__title', { hasText: /^Table T5 A$/ }).waitFor();
      const floors = (await cashier.ok('GET', '/api/v1/floors?kind=all')) as { tables: { name: string; isActive: boolean }[] }[];
      assert.deepEqual(
        floors.flatMap((f) => f.tables).filter((tb) => tb.isActive && tb.name.startsWith('T5 ')).map((tb) => tb.name),
        ['T5 A'],
        'one shared table: Vikram’s',
      );
    });
  });

  describe('a lost answer is read back, or said as may have been made', () => {
    it('Arjun’s bill request cut on its way while Vikram asks the bill of the same table: asked, with no failure; one request. Guests saved with the answer lost and the read-back refused: said as may have been saved', async (t) => {
      if (station.skip(t)) return;
      const order = await sentOrder('t-hall-6');
      const waiter = await harness({ screen: 'order', order: order.id, look: 'classic', theme: 'classic' }, 'arjun');
      await waiter.locator('.order-card__number').waitFor();
      await waiter.getByRole('button', { name: 'Request bill' }).click();
      const ask = waiter.getByRole('dialog', { name: 'Request bill' });
      await cutSlowly('POST', '/api/v1/orders/:id/bill-request');
      // The press ends once the order is read after its cut answer (its read-back, or the reload that follows a failure).
      let cutSeen = false;
      const readAfter = waiter.waitForResponse((r) => {
        if (r.url().endsWith(`/api/v1/orders/${order.id}/bill-request`)) cutSeen = true;
        return cutSeen && r.request().method() === 'GET' && r.url().endsWith(`/api/v1/orders/${order.id}`);
      });
      await ask.getByRole('button', { name: 'Request bill' }).click();
      await taken();
      const theirs = await vikram.post(`/api/v1/orders/${order.id}/bill-request`, {});
      assert.ok(theirs.status < 300, JSON.stringify(theirs.body));
      await readAfter;
      await waiter.getByRole('button', { name: 'Bill requested' }).waitFor();
      assert.equal(await panel(waiter).locator('.panel-error').count(), 0, 'no failure beside a bill that is asked for');
      const requests = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { orderId: string }[]).filter((r) => r.orderId === order.id);
      assert.equal(requests.length, 1, 'one bill request');
      await waiter.close();

      // The event socket down, and no other page open: nothing but the press's own read-back reads the order.
      const page = await harness({ screen: 'order', order: order.id, look: 'classic', theme: 'classic', live: '0' });
      await page.locator('.order-card__number').waitFor();
      await fault({ method: 'PATCH', path: '/api/v1/orders/:id', loseAnswer: true });
      // The read-back refused (a dropped read may be tried again by the relay on a fresh connection).
      await fault({ method: 'GET', path: '/api/v1/orders/:id', status: 503, code: 'MAIN_PC_BUSY', message: 'The main PC is busy.' });
      const guests = page.getByRole('textbox', { name: 'Guests' });
      await guests.fill('5');
      await guests.press('Enter');
      await panel(page)
        .getByText(`No answer came back: what was typed may have been saved on the order. Look at order #${order.orderNumber} before you do it again.`)
        .waitFor();
      await taken();
      assert.equal((await cashier.ok('GET', `/api/v1/orders/${order.id}`)).guests, 5, 'saved once');
    });
  });

  describe('a dish or the order changed against the order’s version: its answer lost, cut before it was made, or lost with Anita changing the same otherwise before it is read back', () => {
    type Cut = 'lost' | 'cut' | 'moved';
    type DishOrder = { priceTypeId?: string | null; deliveryPayment?: string | null; customerId?: string | null; customerName?: string | null; items: { itemName: string; status: string; quantity: number; unitPriceMinor: number }[] };
    const CUTS: Record<Cut, Record<string, unknown>> = { lost: { loseAnswer: true }, cut: { drop: true }, moved: { loseAnswer: true } };
    const WRITES = [
      {
        name: '“−” on Egg Bhurji ×3 not sent',
        path: '/api/v1/orders/:id/items/:itemId/change',
        send: false,
        asked: 2,
        theirs: 4,
        /** What the main PC holds of the dish: its live units (a rise is a line of its own). */
        held: (order: DishOrder) => order.items.filter((l) => l.status !== 'cancelled').reduce((n, l) => n + l.quantity, 0),
        press: async (page: Page) => {
          await panel(page).getByRole('button', { name: 'Decrease Egg Bhurji' }).click();
        },
        other: (order: { id: string; version: number }, lineId: string, anita: StaffApi) =>
          anita.ok('POST', `/api/v1/orders/${order.id}/items/${lineId}/change`, { requestId: randomUUID(), expectedVersion: order.version, quantity: 4 }),
        shows: async (page: Page, value: number | string | null) => {
          await panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).locator('.dish-row__qty').getByText(String(value), { exact: true }).waitFor();
        },
        failure: (page: Page) => panel(page).locator('.panel-error'),
      },
      {
        name: 'the own rate ₹150 on Egg Bhurji (₹140) sent',
        path: '/api/v1/orders/:id/items/:itemId/price',
        send: true,
        asked: 15000,
        theirs: 16000,
        held: (order: DishOrder) => order.items[0].unitPriceMinor,
        press: async (page: Page) => {
          await panel(page).getByRole('button', { name: 'Change Egg Bhurji', exact: true }).click();
          const dialog = page.getByRole('dialog', { name: 'Change Egg Bhurji' });
          await dialog.getByRole('button', { name: 'Change the rate' }).click();
          await dialog.getByLabel('Rate for one (₹)').fill('150');
          await dialog.getByRole('button', { name: 'Set rate' }).click();
        },
        other: (order: { id: string; version: number }, lineId: string, anita: StaffApi) =>
          anita.ok('POST', `/api/v1/orders/${order.id}/items/${lineId}/price`, { expectedVersion: order.version, priceMinor: 16000 }),
        shows: async (page: Page, value: number | string | null) => {
          await page.getByRole('dialog', { name: 'Change Egg Bhurji' }).getByRole('button', { name: 'Change the rate' }).filter({ hasText: money(Number(value)) }).waitFor();
        },
        failure: (page: Page) => page.getByRole('dialog', { name: 'Change Egg Bhurji' }).getByRole('alert'),
      },
      {
        name: 'Send to kitchen of Egg Bhurji ×3',
        path: '/api/v1/orders/:id/send',
        send: false,
        // The dishes waiting to be sent: none once sent; Anita's Dal Makhani added after it.
        asked: '',
        theirs: 'Dal Makhani',
        held: (order: DishOrder) => order.items.filter((l) => l.status === 'new').map((l) => l.itemName).join(', '),
        press: async (page: Page) => {
          await panel(page).getByRole('button', { name: 'Send to kitchen' }).click();
        },
        other: (order: { id: string; version: number }, _lineId: string, anita: StaffApi) =>
          anita.ok('POST', `/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] }),
        shows: async (page: Page, value: number | string | null) => {
          // Sent, the screen goes back to the tables, as after an answer.
          if (value === '') await eventually(() => page.evaluate(() => (window as unknown as { __back: string[] }).__back.length), (n) => n === 1);
          else await panel(page).locator('.dish-row', { hasText: String(value) }).waitFor();
        },
        failure: (page: Page) => panel(page).locator('.panel-error'),
      },
      {
        name: 'the order’s rate Corporate',
        path: '/api/v1/orders/:id/price-type',
        send: false,
        asked: 'pt-corporate',
        theirs: 'pt-staff',
        held: (order: DishOrder) => order.priceTypeId ?? null,
        press: async (page: Page) => {
          // Egg Bhurji has no rate of its own for Corporate: nothing is repriced, so nothing asks first.
          await page.getByRole('group', { name: 'Customer type' }).getByRole('button', { name: 'Corporate' }).click();
        },
        other: (order: { id: string; version: number }, _lineId: string, anita: StaffApi) =>
          anita.ok('POST', `/api/v1/orders/${order.id}/price-type`, { expectedVersion: order.version, priceTypeId: 'pt-staff' }),
        shows: async (page: Page, value: number | string | null) => {
          const names: Record<string, string> = { 'pt-corporate': 'Corporate', 'pt-staff': 'Staff meal' };
          if (typeof value === 'string') await panel(page).getByText(`Rate: ${names[value]}`).waitFor();
          else await eventually(() => panel(page).getByText(/^Rate: /).count(), (n) => n === 0);
        },
        failure: (page: Page) => panel(page).locator('.panel-error'),
      },
      {
        name: 'D1’s delivery paid by the delivery person, not its customer’s credit',
        path: '/api/v1/orders/:id/delivery-payment',
        // In the Classic order screen of the delivery order on credit, whose stored choice is none yet.
        delivery: true,
        send: false,
        asked: 'rider',
        theirs: 'credit',
        held: (order: DishOrder) => order.deliveryPayment ?? null,
        press: async (page: Page) => {
          await page.getByRole('radiogroup', { name: 'Payment collection' }).getByRole('radio', { name: /^Delivery person collects/ }).click();
        },
        other: (order: { id: string; version: number }, _lineId: string, anita: StaffApi) =>
          anita.ok('POST', `/api/v1/orders/${order.id}/delivery-payment`, { expectedVersion: order.version, deliveryPayment: 'credit' }),
        shows: async (page: Page, value: number | string | null) => {
          const checked = page.getByRole('radiogroup', { name: 'Payment collection' }).getByRole('radio', { name: value === 'rider' ? /^Delivery person collects/ : /^Credit account/ });
          await eventually(() => checked.getAttribute('aria-checked'), (v) => v === 'true');
        },
        failure: (page: Page) => page.locator('.panel-error'),
      },
      {
        name: 'D1’s customer taken off',
        path: '/api/v1/orders/:id/customer',
        delivery: true,
        send: false,
        asked: null,
        theirs: 'Sneha Iyer',
        /** Who the main PC holds as the order's customer, by name. */
        held: (order: DishOrder) => (order.customerId ? (order.customerName ?? '') : null),
        press: async (page: Page) => {
          await page.getByRole('button', { name: 'Remove customer' }).click();
        },
        other: async (order: { id: string; version: number }, _lineId: string, anita: StaffApi) => {
          const [sneha] = (await anita.ok('GET', `/api/v1/customers?search=${encodeURIComponent('Sneha Iyer')}`)) as { id: string }[];
          return anita.ok('POST', `/api/v1/orders/${order.id}/customer`, { expectedVersion: order.version, customerId: sneha.id });
        },
        shows: async (page: Page, value: number | string | null) => {
          const remove = page.getByRole('button', { name: 'Remove customer' });
          if (value === null) await eventually(() => remove.count(), (n) => n === 0);
          else await page.getByText(String(value), { exact: true }).first().waitFor();
        },
        failure: (page: Page) => page.locator('.panel-error'),
      },
    ];
    for (const write of WRITES) {
      for (const cut of ['lost', 'cut', 'moved'] as const) {
        const end = cut === 'lost' ? 'done, once' : cut === 'cut' ? 'not made: its failure, as it was' : 'Anita’s change shown with the failure, never said done';
        it(`${write.name}, ${cut === 'lost' ? 'its answer lost' : cut === 'cut' ? 'cut before it was made' : 'its answer lost and Anita changing it otherwise before it is read back'}: ${end}`, async (t) => {
          if (station.skip(t)) return;
          const anita = await staffApi('anita');
          let order;
          let page: Page;
          if ('delivery' in write) {
            order = await cashier.ok('GET', '/api/v1/orders/ord-12');
            page = await cashierControl();
            await page.getByRole('tab', { name: /^Delivery/ }).click();
            await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: new RegExp(`#${order.orderNumber}`) }).click();
            await page.getByRole('radiogroup', { name: 'Payment collection' }).waitFor();
          } else {
            const made = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', guests: 2, items: [{ menuItemId: 'it-egg-bhurji', quantity: 3 }] });
            order = write.send ? (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order : made;
            page = await harness({ screen: 'order', order: order.id, look: 'classic', theme: 'classic', live: '0' }, 'vikram');
            await panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).waitFor();
          }
          const lineId: string = order.items[0].id;
          const before = write.held(order);
          // Every read of an order is slowed while Anita changes it: the press's read-back comes after her change.
          const slow = cut === 'moved' ? ((await fault({ method: 'GET', path: '/api/v1/orders/:id', delayMs: 2000, times: 0 })) as { id: number }) : null;
          await fault({ method: 'POST', path: write.path, ...CUTS[cut] });
          await write.press(page);
          await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as { method: string }[], (f) => !f.some((x) => x.method === 'POST'));
          if (slow) {
            // Made, its answer lost: the order is one version on.
            await write.other({ id: order.id, version: order.version + 1 }, lineId, anita);
            await control(station.mainPc, 'DELETE', `/dev/faults/${slow.id}`);
          }
          const holds = async () => write.held(await cashier.ok('GET', `/api/v1/orders/${order.id}`));
          const wanted = cut === 'lost' ? write.asked : cut === 'cut' ? before : write.theirs;
          await write.shows(page, wanted);
          if (cut === 'lost') {
            await afterPageTimers(page, 500);
            assert.equal(await write.failure(page).count(), 0, 'no failure beside what was done');
          } else {
            await write.failure(page).first().waitFor();
          }
          assert.equal(await holds(), wanted, 'what the main PC holds');
        });
      }
    }
  });

  it('a cancel request stopped at this kitchen screen, cut on its way while another kitchen screen keeps the dish: said as kept, not as stopped', async (t) => {
    if (station.skip(t)) return;
    const made = await openOrder(cashier, { orderType: 'takeaway', customerName: 'Two Screens', items: [{ menuItemId: 'it-egg-curry', quantity: 1 }] });
    const sent = (await cashier.ok('POST', `/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).order;
    const curry = sent.items[0];
    const ravi = await staffApi('ravi');
    await ravi.ok('POST', `/api/v1/kitchen/lines/${curry.id}/status`, { status: 'preparing' });
    const now = await cashier.ok('GET', `/api/v1/orders/${made.id}`);
    const history = await cashier.ok('GET', `/api/v1/orders/${made.id}/items/${curry.id}/history`);
    await cashier.ok('POST', `/api/v1/orders/${made.id}/items/${curry.id}/change`, { requestId: randomUUID(), expectedVersion: now.version, quantity: 0, seen: history.stages });
    const [asked] = (await ravi.ok('GET', '/api/v1/kitchen/changes')) as { id: string }[];

    const page = await station.newPage();
    pages.push(page);
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn(page, 'u-kitchen');
    const request = page.locator('.kcancel', { hasText: 'Egg Curry' });
    await cutSlowly('POST', '/api/v1/kitchen/changes/:id/resolve');
    await request.getByRole('button', { name: 'Stopped — cancel it' }).click();
    await taken();
    await ravi.ok('POST', `/api/v1/kitchen/changes/${asked.id}/resolve`, { decision: 'reject', note: 'Already made' });
    await page.locator('.kitchen__error', { hasText: 'Another kitchen screen answered this cancel request first: 1 × Egg Curry was already made and stays on the order.' }).waitFor();
    await shootAtBothSizes(page, 'every-write-kitchen-decided-first');
    const held = ((await control(station.mainPc, 'GET', '/dev/orders')) as { id: string; changes: { status: string }[]; lines: { status: string }[] }[]).find((o) => o.id === made.id)!;
    assert.deepEqual(held.changes.map((c) => c.status), ['rejected'], 'decided once, kept');
    assert.deepEqual(held.lines.map((l) => l.status), ['preparing'], 'the dish stays');
  });

  it('cash received from Ramesh while another delivery of his is paid between the question and the press: nothing taken, the amount he holds said; pressed again, all of it once', async (t) => {
    if (station.skip(t)) return;
    const riderCash = async () => ((await cashier.ok('GET', '/api/v1/delivery-persons/cash')) as { deliveryPersonId: string; amountMinor: number }[]).find((p) => p.deliveryPersonId === 'rider-1')?.amountMinor ?? 0;
    const delivered = async (customerName: string) => {
      const order = await openOrder(cashier, {
        orderType: 'delivery',
        customerName,
        customerPhone: '9876500022',
        deliveryAddress: '3 Temple Street',
        deliveryPersonId: 'rider-1',
        items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }],
      });
      await control(station.mainPc, 'POST', `/dev/orders/${order.id}/delivery`, { status: 'picked_up' });
      await control(station.mainPc, 'POST', `/dev/orders/${order.id}/delivery`, { status: 'delivered' });
    };
    await delivered('Kiran');
    const first = await riderCash();
    const page = await cashierControl();
    await page.getByRole('tab', { name: /^Delivery/ }).click();
    const cash = page.getByRole('region', { name: 'Cash with delivery persons' });
    const ramesh = cash.locator('.rider-cash__pill', { hasText: 'Ramesh' });
    await ramesh.getByText(money(first)).waitFor();

    // The question is open when another delivery of his is paid.
    page.once('dialog', async (question) => {
      assert.equal(question.message(), `Received ${money(first)} in cash from Ramesh?`);
      await delivered('Lata');
      await question.accept();
    });
    await ramesh.getByRole('button', { name: 'Received' }).click();
    const both = await eventually(riderCash, (n) => n > first);
    await cash.getByRole('alert').filter({ hasText: `Ramesh holds ${money(both)} now, not the ${money(first)} you confirmed: nothing was received.` }).waitFor();
    assert.equal(await riderCash(), both, 'nothing taken: he holds both');

    page.once('dialog', async (question) => {
      assert.equal(question.message(), `Received ${money(both)} in cash from Ramesh?`);
      await question.accept();
    });
    await page.waitForTimeout(750);
    await ramesh.getByRole('button', { name: 'Received' }).click();
    await ramesh.waitFor({ state: 'detached' });
    assert.equal(await riderCash(), 0, 'all of it received, once');
  });

  it('a bill made whose answer was lost, voided by Vikram before the repeat, its read after it refused: not shown to take money; Try again says it is void', async (t) => {
    if (station.skip(t)) return;
    const order = await sentOrder('t-hall-4');
    // The event socket down: the order is not read again by itself, so the bill is only what the press reads.
    const page = await harness({ screen: 'order', order: order.id, look: 'classic', theme: 'classic', live: '0' });
    await page.locator('.order-card__number').waitFor();
    const checkout = page.locator('.dialog.checkout');
    // Made with its answer cut; its own repeat held at the main PC while Vikram voids the bill.
    await fault({ method: 'POST', path: '/api/v1/orders/:id/bill', loseAnswer: true });
    await fault({ method: 'POST', path: '/api/v1/orders/:id/bill', delayMs: 5000 });
    await page.getByRole('button', { name: /^Bill & pay/ }).click();
    await taken();
    const billId = ((await control(station.mainPc, 'GET', '/dev/bills')) as { id: string; orderId: string }[]).find((b) => b.orderId === order.id)!.id;
    const voided = await vikram.post(`/api/v1/bills/${billId}/void`, { reason: 'Wrong table' });
    assert.ok(voided.status < 300, JSON.stringify(voided.body));
    await fault({ method: 'GET', path: '/api/v1/bills/:id', status: 503, code: 'MAIN_PC_BUSY', message: 'The main PC is busy.' });

    const said = checkout.getByText(/^Bill \S+ was made by this press, but it could not be read again: it may have changed since at another till \(paid, voided or taken back\)\./);
    await said.waitFor();
    assert.equal(await checkout.getByRole('button', { name: /^Pay ₹/ }).count(), 0, 'no Pay on a bill read as first made');
    await shootAtBothSizes(page, 'every-write-bill-unread');
    await checkout.getByRole('button', { name: 'Try again' }).click();
    await checkout.getByText(/^Bill \S+, made by this press, is void now/).waitFor();
    const bills = ((await control(station.mainPc, 'GET', '/dev/bills')) as { orderId: string; status: string }[]).filter((b) => b.orderId === order.id);
    assert.deepEqual(bills.map((b) => b.status), ['void'], 'one bill, void');
  });
});
