import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { panel, tableCard } from '../lib/cashierScreens.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { mainPcFaults, money } from '../lib/faults.ts';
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

  const { fault, cutSlowly, taken } = mainPcFaults(station);

  async function harness(query: Record<string, string>, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { signin: `${user}:${user}-pass`, ...query });
    return page;
  }
  async function cashierControl(user: 'u-cashier' | 'u-owner' = 'u-cashier'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, user, 'classic');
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

    it('a new customer whose book could not be read at the press: nothing saved, and it says so', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await tableCard(page, 'T6').click();
      await panel(page).locator('.order-card__title', { hasText: /^Table T6$/ }).waitFor();
      await page.getByRole('button', { name: /^(Choose a saved customer|Change the customer)$/ }).first().click();
      const book = page.getByRole('dialog', { name: 'Choose customer' });
      // The search's own read is over before the fault is set.
      const searched = page.waitForResponse((r) => r.url().endsWith('/api/v1/customers?search=9845055555'));
      await book.getByLabel('Search customers').fill('9845055555');
      await searched;
      await book.getByRole('button', { name: 'New customer' }).click();
      const form = page.getByRole('dialog', { name: 'New customer' });
      await form.getByLabel('Name').fill('Unread Book Guest');
      await fault({ method: 'GET', path: '/api/v1/customers', status: 500, code: 'INTERNAL', message: 'The customer book could not be read.' });
      await form.getByRole('button', { name: 'Save customer' }).click();
      await form.getByText('Nothing was sent: this station could not read the current state from the main PC. The customer book could not be read.').waitFor();
      await taken();
      const saved = async () => ((await cashier.ok('GET', '/api/v1/customers?search=9845055555')) as unknown[]).length;
      assert.equal(await saved(), 0, 'nothing saved');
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

  it('Received for Ramesh held at the main PC while Vikram receives his cash and a new delivery of his is paid: the cash this press cleared is said, with the amount to count', async (t) => {
    if (station.skip(t)) return;
    const riderCash = async () => ((await cashier.ok('GET', '/api/v1/delivery-persons/cash')) as { deliveryPersonId: string; amountMinor: number }[]).find((p) => p.deliveryPersonId === 'rider-1')?.amountMinor ?? 0;
    const delivered = async (customerName: string, quantity: number) => {
      const order = await openOrder(cashier, {
        orderType: 'delivery',
        customerName,
        customerPhone: '9876500022',
        deliveryAddress: '3 Temple Street',
        deliveryPersonId: 'rider-1',
        items: [{ menuItemId: 'it-dal-makhani', quantity }],
      });
      await control(station.mainPc, 'POST', `/dev/orders/${order.id}/delivery`, { status: 'picked_up' });
      await control(station.mainPc, 'POST', `/dev/orders/${order.id}/delivery`, { status: 'delivered' });
    };
    await delivered('Kiran', 1);
    const first = await riderCash();
    const page = await cashierControl();
    await page.getByRole('tab', { name: /^Delivery/ }).click();
    const cash = page.getByRole('region', { name: 'Cash with delivery persons' });
    const ramesh = cash.locator('.rider-cash__pill', { hasText: 'Ramesh' });
    await ramesh.getByText(money(first)).waitFor();

    await fault({ method: 'POST', path: '/api/v1/delivery-persons/:id/cash/receive', delayMs: 4000 });
    page.once('dialog', (question) => void question.accept());
    await ramesh.getByRole('button', { name: 'Received' }).click();
    await taken();
    await vikram.ok('POST', '/api/v1/delivery-persons/rider-1/cash/receive', {});
    await delivered('Lata', 2);
    const second = await eventually(riderCash, (n) => n > 0);
    assert.notEqual(second, first);
    await cash
      .getByRole('alert')
      .filter({ hasText: `Ramesh’s ${money(second)} was received, not the ${money(first)} you confirmed: count ${money(second)} from Ramesh.` })
      .waitFor();
    await shootAtBothSizes(page, 'every-write-rider-cash-other');
    assert.equal(await riderCash(), 0, 'Priya’s press cleared the second delivery’s cash');
    assert.equal(await ramesh.count(), 0);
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

  // Each press held at the main PC and cut there (never made), or made and its answer
  // cut, while another till makes the same change or one that decides it otherwise:
  // the screen ends as the main PC holds it, never as the other till's change taken
  // for this press's, and what the main PC recorded is counted.
  describe('another till acts while the write is on its way', () => {
    const UNREACHABLE = /^Cannot reach the main PC/;
    type DevLines = { tableName: string | null; status: string; lines: { itemName: string; quantity: number; status: string }[] }[];
    /** Egg Bhurji on T3's open order: what a QR order accepted there put on it. */
    const bhurjiOnT3 = async () =>
      ((await control(station.mainPc, 'GET', '/dev/orders')) as DevLines)
        .filter((o) => o.tableName === 'T3' && o.status === 'open')
        .flatMap((o) => o.lines)
        .filter((l) => l.itemName === 'Egg Bhurji' && l.status !== 'cancelled')
        .reduce((n, l) => n + l.quantity, 0);
    const qrNow = async (id: string) => ((await cashier.ok('GET', '/api/v1/qr/orders?scope=recent')) as { id: string; status: string }[]).find((q) => q.id === id)!;
    /** A guest's QR order of one Egg Bhurji on T3, open in its dialog. */
    async function qrDialog() {
      const qr = await control(station.mainPc, 'POST', '/dev/qr-orders', { tableId: 't-hall-3', items: [{ menuItemId: 'it-egg-bhurji', quantity: 1 }], customerName: 'Nisha' });
      const page = await harness({ screen: 'outside', tab: 'qr' });
      await page.getByRole('button', { name: `QR order ${qr.number}, table T3: check and accept` }).click();
      return { qr, page, dialog: page.getByRole('dialog', { name: `QR order #${qr.number} · Table T3` }) };
    }
    const onlineNow = async (id: string) =>
      [...(await cashier.ok('GET', '/api/v1/online-orders?status=open')), ...(await cashier.ok('GET', '/api/v1/online-orders?status=done'))].find((o: { id: string }) => o.id === id) as { status: string; orderId: string | null };
    /** A new Swiggy order's card on the Delivery tab. */
    async function swiggyCard(displayNo: string, user = 'priya') {
      const online = await control(station.mainPc, 'POST', '/dev/online-orders', { platform: 'swiggy', items: [{ menuItemId: 'it-samosa', quantity: 2 }], displayNo, acceptInSeconds: 600, customerName: 'Ria' });
      const page = await harness({ screen: 'outside', tab: 'delivery' }, user);
      const card = page.getByRole('article', { name: `Swiggy order ${displayNo}` });
      await card.waitFor();
      return { online, page, card };
    }
    /** The till's orders a Swiggy order of Ria's made. */
    const tillOrders = async () => ((await control(station.mainPc, 'GET', '/dev/orders')) as { customerName: string | null; orderType: string }[]).filter((o) => o.orderType === 'delivery' && o.customerName === 'Ria').length;

    const cases: { name: string; run: () => Promise<void> }[] = [
      {
        name: 'a QR order accepted, cut on its way while Vikram accepts it too: shown accepted, the guest’s dish once on T3',
        run: async () => {
          const { qr, dialog } = await qrDialog();
          await cutSlowly('POST', '/api/v1/qr/orders/:id/accept');
          await dialog.getByRole('button', { name: 'Accept and send to kitchen' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/qr/orders/${qr.id}/accept`, {});
          await dialog.waitFor({ state: 'detached' });
          assert.equal((await qrNow(qr.id)).status, 'accepted');
          assert.equal(await bhurjiOnT3(), 1, 'the dish once: Vikram’s accept');
        },
      },
      {
        name: 'a QR order accepted, cut on its way while Vikram rejects it: the failure stays said, nothing goes to the kitchen',
        run: async () => {
          const { qr, page, dialog } = await qrDialog();
          await cutSlowly('POST', '/api/v1/qr/orders/:id/accept');
          await dialog.getByRole('button', { name: 'Accept and send to kitchen' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/qr/orders/${qr.id}/reject`, { reason: 'kitchen closing' });
          await page.getByRole('alert').filter({ hasText: UNREACHABLE }).waitFor();
          assert.equal((await qrNow(qr.id)).status, 'rejected');
          assert.equal(await bhurjiOnT3(), 0, 'no dish on T3');
        },
      },
      {
        name: 'a QR order rejected, cut on its way while Vikram accepts it: the failure stays said, the guest’s dish once on T3',
        run: async () => {
          const { qr, page, dialog } = await qrDialog();
          await dialog.getByRole('button', { name: 'Reject' }).click();
          const reject = page.getByRole('dialog', { name: `Reject QR order #${qr.number}` });
          await reject.getByLabel(/Reason/).fill('kitchen closing');
          await cutSlowly('POST', '/api/v1/qr/orders/:id/reject');
          await reject.getByRole('button', { name: 'Reject order' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/qr/orders/${qr.id}/accept`, {});
          await page.getByRole('alert').filter({ hasText: UNREACHABLE }).waitFor();
          assert.equal((await qrNow(qr.id)).status, 'accepted');
          assert.equal(await bhurjiOnT3(), 1, 'the dish once: Vikram’s accept');
        },
      },
      {
        name: 'a Swiggy order accepted, made with its answer cut, then Vikram presses Accept too: accepted with no failure, one order at the till',
        run: async () => {
          const { online, card } = await swiggyCard('311');
          await fault({ method: 'POST', path: '/api/v1/online-orders/:id/accept', loseAnswer: true });
          await card.getByRole('button', { name: 'Accept' }).click();
          await taken();
          const theirs = await vikram.post(`/api/v1/online-orders/${online.id}/accept`, { prepMinutes: 20 });
          await card.locator('.online-pill', { hasText: 'Accepted' }).waitFor();
          assert.equal(await card.getByRole('alert').count(), 0, 'no failure beside an accepted order');
          assert.equal((await onlineNow(online.id)).status, 'accepted');
          assert.equal(theirs.status, 409, 'accepted once: Vikram’s press refused');
          assert.equal(await tillOrders(), 1, 'one order at the till');
        },
      },
      {
        name: 'a Swiggy order accepted, cut on its way while Vikram rejects it: the failure is said once its card has gone, with the order rejected; no order at the till',
        run: async () => {
          const { online, page } = await swiggyCard('312');
          const card = page.getByRole('article', { name: 'Swiggy order 312' });
          await cutSlowly('POST', '/api/v1/online-orders/:id/accept');
          await card.getByRole('button', { name: 'Accept' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/reject`, { reason: 'Out of samosas' });
          // Its card leaves the open orders with Vikram's reject: the failure is said past it, with where the order stands.
          const said = page.getByRole('alert').filter({ hasText: /^Swiggy order #312: Cannot reach the main PC/ });
          await said.waitFor();
          await eventually(() => said.innerText(), (text) => text.includes('It stands Rejected now (Rejected: Out of samosas).'));
          await shootAtBothSizes(page, 'every-write-swiggy-rejected-meanwhile');
          assert.equal((await onlineNow(online.id)).status, 'rejected');
          assert.equal(await tillOrders(), 0, 'nothing sent to the kitchen');
        },
      },
      {
        name: 'a Swiggy order’s Preparing cut on its way while Vikram moves it on to Ready: shown Ready, no failure; Handed to rider made with its answer cut: gone, no failure',
        run: async () => {
          const { online, page, card } = await swiggyCard('313');
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/accept`, { prepMinutes: 20 });
          const preparing = card.getByRole('button', { name: 'Preparing' });
          await preparing.waitFor();
          await cutSlowly('POST', '/api/v1/online-orders/:id/status');
          await preparing.click();
          await taken();
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/status`, { action: 'preparing' });
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/status`, { action: 'ready' });
          await card.locator('.online-pill', { hasText: 'Ready' }).waitFor();
          await eventually(() => card.getByRole('button', { name: 'Handed to rider' }).count(), (n) => n === 1);
          assert.equal(await card.getByRole('alert').count(), 0, 'no failure: it stands past the step asked');
          assert.equal((await onlineNow(online.id)).status, 'ready');

          // Handed to the rider, made with its answer cut: the card leaves with no failure said.
          await fault({ method: 'POST', path: '/api/v1/online-orders/:id/status', loseAnswer: true });
          await card.getByRole('button', { name: 'Handed to rider' }).click();
          await card.waitFor({ state: 'detached' });
          await taken();
          await page.waitForTimeout(500);
          assert.equal(await page.getByRole('alert').count(), 0, 'no failure for a step that was made');
          assert.equal((await onlineNow(online.id)).status, 'picked_up');
        },
      },
      {
        name: 'a Swiggy order rejected, cut on its way while Vikram accepts it: the failure is said, the order accepted once',
        run: async () => {
          const { online, page, card } = await swiggyCard('315');
          await card.getByRole('button', { name: 'Reject' }).click();
          const reject = page.getByRole('dialog', { name: 'Reject Swiggy order #315' });
          await reject.getByLabel(/^Reason/).fill('Out of samosas');
          await cutSlowly('POST', '/api/v1/online-orders/:id/reject');
          await reject.getByRole('button', { name: 'Reject order' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/accept`, { prepMinutes: 20 });
          await page.getByRole('alert').filter({ hasText: UNREACHABLE }).first().waitFor();
          await card.locator('.online-pill', { hasText: 'Accepted' }).waitFor();
          assert.equal((await onlineNow(online.id)).status, 'accepted');
          assert.equal(await tillOrders(), 1, 'one order at the till: Vikram’s');
        },
      },
      {
        name: 'an accepted Swiggy order cancelled, cut on its way while Vikram hands it to the rider: the failure is said once its card has gone, with the order picked up',
        run: async () => {
          const { online, page, card } = await swiggyCard('314', 'anita');
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/accept`, { prepMinutes: 20 });
          await card.getByRole('button', { name: 'Cancel order' }).click();
          const cancel = page.getByRole('dialog', { name: 'Cancel Swiggy order #314' });
          await cancel.getByLabel('Reason').fill('customer called off');
          await cutSlowly('POST', '/api/v1/online-orders/:id/cancel');
          await cancel.getByRole('button', { name: 'Cancel it' }).click();
          await taken();
          for (const action of ['preparing', 'ready', 'picked_up']) await vikram.ok('POST', `/api/v1/online-orders/${online.id}/status`, { action });
          const said = page.getByRole('alert').filter({ hasText: /^Swiggy order #314: Cannot reach the main PC/ });
          await said.waitFor();
          await eventually(() => said.innerText(), (text) => text.includes('It stands Picked up now.'));
          assert.equal((await onlineNow(online.id)).status, 'picked_up');
        },
      },
      {
        name: 'a message Swiggy refused, told again with its answer cut while Vikram tells it again too: said as may have been told, nothing left refused',
        run: async () => {
          await control(station.mainPc, 'POST', '/dev/platform-links/swiggy', { refuses: 'Swiggy is not taking messages' });
          const { online, card } = await swiggyCard('316');
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/accept`, { prepMinutes: 20 });
          const again = card.getByRole('button', { name: 'Try again' });
          await again.waitFor();
          await control(station.mainPc, 'POST', '/dev/platform-links/swiggy', { refuses: null });
          await fault({ method: 'POST', path: '/api/v1/online-orders/:id/retry', loseAnswer: true, delayMs: 3000 });
          await again.click();
          await taken();
          await vikram.ok('POST', `/api/v1/online-orders/${online.id}/retry`, {});
          await card.getByText('No answer came back: the platform may have been told again. Look at the platform orders before you press again.').waitFor();
          const { sync } = (await onlineNow(online.id)) as unknown as { sync: { status: string }[] };
          assert.deepEqual(sync.filter((m) => m.status === 'failed'), [], 'nothing left refused');
        },
      },
      {
        name: 'a waiter’s bill request taken, cut on its way while Vikram takes it: said as his, no checkout opened here',
        run: async () => {
          await control(station.mainPc, 'POST', '/dev/bill-requests', { orderId: 'ord-4' });
          const [request] = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; orderId: string }[]).filter((r) => r.orderId === 'ord-4');
          const page = await harness({ screen: 'outside', tab: 'dine_in' });
          await page.getByRole('button', { name: /^Bill requests/ }).click();
          const list = page.getByRole('region', { name: 'Bill requests' });
          await cutSlowly('POST', '/api/v1/bill-requests/:id/accept');
          await list.getByRole('article').filter({ hasText: 'Order #1004' }).getByRole('button', { name: 'OPEN & GENERATE BILL' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/bill-requests/${request.id}/accept`, {});
          await page.getByRole('alert').filter({ hasText: 'Vikram Shah is already making this bill.' }).waitFor();
          assert.equal(await page.getByRole('complementary', { name: 'Open order' }).count(), 0, 'no order opened to bill here');
          const now = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; status: string; acceptedByName: string }[]).find((r) => r.id === request.id)!;
          assert.deepEqual([now.status, now.acceptedByName], ['accepted', 'Vikram Shah']);
          assert.equal(((await control(station.mainPc, 'GET', '/dev/bills')) as { orderId: string }[]).filter((b) => b.orderId === 'ord-4').length, 0, 'no bill made');
        },
      },
      {
        name: 'a waiter’s bill request taken, made with its answer cut, then Vikram presses it too: the order opens here to bill; his press is refused',
        run: async () => {
          // Arjun's request for G3's #1008, there at sign-in.
          const [request] = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; orderNumber: number }[]).filter((r) => r.orderNumber === 1008);
          const page = await harness({ screen: 'outside', tab: 'dine_in' });
          await page.getByRole('button', { name: /^Bill requests/ }).click();
          const list = page.getByRole('region', { name: 'Bill requests' });
          await fault({ method: 'POST', path: '/api/v1/bill-requests/:id/accept', loseAnswer: true });
          await list.getByRole('article').filter({ hasText: 'Order #1008' }).getByRole('button', { name: 'OPEN & GENERATE BILL' }).click();
          await taken();
          const theirs = await vikram.post(`/api/v1/bill-requests/${request.id}/accept`, {});
          assert.equal(theirs.status, 409, JSON.stringify(theirs.body));
          await page.getByRole('complementary', { name: 'Open order' }).getByText('Order #1008').waitFor();
          const now = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; status: string; acceptedByName: string }[]).find((r) => r.id === request.id)!;
          assert.deepEqual([now.status, now.acceptedByName], ['accepted', 'Priya Nair']);
        },
      },
      {
        name: 'a waiter’s bill request turned down, cut on its way while Vikram takes it: the failure is said, the request stays his',
        run: async () => {
          const [request] = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; orderNumber: number }[]).filter((r) => r.orderNumber === 1008);
          const page = await harness({ screen: 'outside', tab: 'dine_in' });
          page.once('dialog', (question) => void question.accept('Guest left'));
          await page.getByRole('button', { name: /^Bill requests/ }).click();
          const list = page.getByRole('region', { name: 'Bill requests' });
          await cutSlowly('POST', '/api/v1/bill-requests/:id/reject');
          await list.getByRole('article').filter({ hasText: 'Order #1008' }).getByRole('button', { name: 'Reject' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/bill-requests/${request.id}/accept`, {});
          await page.getByRole('alert').filter({ hasText: UNREACHABLE }).waitFor();
          const now = ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; status: string; acceptedByName: string }[]).find((r) => r.id === request.id)!;
          assert.deepEqual([now.status, now.acceptedByName], ['accepted', 'Vikram Shah']);
        },
      },
      {
        name: 'Priya’s shift close, cut on its way while her other screen closes it with ₹2,500: said closed elsewhere with that count, closed once',
        run: async () => {
          const page = await cashierControl();
          const shift = (await cashier.ok('GET', '/api/v1/shifts/current')).shift;
          await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Close shift' }).click();
          const closing = page.getByRole('dialog', { name: 'Close shift' });
          await closing.getByText('Expected in drawer').waitFor();
          await closing.getByLabel(/Cash counted in the drawer/).fill('2380');
          await cutSlowly('POST', '/api/v1/shifts/:id/close');
          await closing.getByRole('button', { name: 'Close shift' }).click();
          await taken();
          await cashier.ok('POST', `/api/v1/shifts/${shift.id}/close`, { countedCashMinor: 250000, notes: 'other screen' });
          const closed = page.getByRole('dialog', { name: 'Shift closed' });
          await closed.getByText('This shift was already closed elsewhere. The count shown is the one recorded there, not the one typed here.').waitFor();
          assert.equal((await cashier.ok('GET', `/api/v1/shifts/${shift.id}`)).shift.countedCashMinor, 250000, 'the other screen’s count stands');
        },
      },
      {
        name: 'Priya’s shift close, made with its answer cut while her other screen presses Close too: shown closed with the count typed here',
        run: async () => {
          const page = await cashierControl();
          const shift = (await cashier.ok('GET', '/api/v1/shifts/current')).shift;
          await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Close shift' }).click();
          const closing = page.getByRole('dialog', { name: 'Close shift' });
          await closing.getByText('Expected in drawer').waitFor();
          await closing.getByLabel(/Cash counted in the drawer/).fill('2380');
          await fault({ method: 'POST', path: '/api/v1/shifts/:id/close', loseAnswer: true });
          await closing.getByRole('button', { name: 'Close shift' }).click();
          await taken();
          const theirs = await cashier.post(`/api/v1/shifts/${shift.id}/close`, { countedCashMinor: 250000, notes: 'other screen' });
          assert.equal(theirs.status, 409, 'a shift is closed once');
          const closed = page.getByRole('dialog', { name: 'Shift closed' });
          await closed.getByRole('button', { name: 'Done' }).waitFor();
          assert.equal(await closed.getByText(/closed elsewhere/).count(), 0, 'this press’s close is not said to be another’s');
          assert.equal((await cashier.ok('GET', `/api/v1/shifts/${shift.id}`)).shift.countedCashMinor, 238000);
        },
      },
      {
        name: 'Anand Rao’s booking marked No-show, cut on its way while Vikram cancels it: the failure is said, the booking stands cancelled',
        run: async () => {
          const page = await harness({ screen: 'outside', tab: 'reservations' });
          const row = page.getByRole('row').filter({ hasText: 'Anand Rao' });
          await cutSlowly('POST', '/api/v1/reservations/:id/status');
          await row.getByRole('button', { name: 'No-show' }).click();
          await taken();
          const booking = ((await cashier.ok('GET', '/api/v1/reservations')) as { id: string; customerName: string }[]).find((r) => r.customerName === 'Anand Rao')!;
          await vikram.ok('POST', `/api/v1/reservations/${booking.id}/status`, { status: 'cancelled' });
          await page.getByRole('alert').filter({ hasText: UNREACHABLE }).waitFor();
          const now = ((await cashier.ok('GET', '/api/v1/reservations')) as { id: string; status: string }[]).find((r) => r.id === booking.id)!;
          assert.equal(now.status, 'cancelled', 'Vikram’s cancel stands');
        },
      },
      {
        name: 'Anand Rao’s booking changed to 6 guests, made with its answer cut: shown saved; to 5, cut on its way while Vikram makes it 7: the failure is said, 7 stands',
        run: async () => {
          const page = await harness({ screen: 'outside', tab: 'reservations' });
          const booking = ((await cashier.ok('GET', '/api/v1/reservations')) as { id: string; customerName: string }[]).find((r) => r.customerName === 'Anand Rao')!;
          const held = async () => ((await cashier.ok('GET', '/api/v1/reservations')) as { id: string; guests: number; status: string }[]).find((r) => r.id === booking.id)!;
          const edit = async (guests: string) => {
            await page.getByRole('button', { name: 'Edit booking for Anand Rao' }).click();
            const form = page.getByRole('dialog', { name: 'Change reservation' });
            await form.getByLabel('Guests').fill(guests);
            return form;
          };
          let form = await edit('6');
          await fault({ method: 'PUT', path: '/api/v1/reservations/:id', loseAnswer: true });
          await form.getByRole('button', { name: 'Save changes' }).click();
          await form.waitFor({ state: 'detached' });
          await taken();
          assert.equal((await held()).guests, 6);

          form = await edit('5');
          await cutSlowly('PUT', '/api/v1/reservations/:id');
          await form.getByRole('button', { name: 'Save changes' }).click();
          await taken();
          const now = await held();
          await vikram.ok('PUT', `/api/v1/reservations/${booking.id}`, { tableId: 't-family-3', customerName: 'Anand Rao', phone: '', guests: 7, reservedFor: (now as unknown as { reservedFor: string }).reservedFor, notes: '' });
          await form.getByRole('alert').filter({ hasText: UNREACHABLE }).waitFor();
          assert.equal((await held()).guests, 7, 'Vikram’s change stands; this one was not made');
        },
      },
      {
        name: 'the Food Delivery App switch and the veg kitchen switch, each cut on its way while Vikram sets the same, and the veg switch pressed back with its answer cut: shown as asked, no failure',
        run: async () => {
          const page = await cashierControl('u-owner');
          const delivery = page.getByRole('switch', { name: 'Delivery orders from the Food Delivery App' });
          await delivery.waitFor({ timeout: 60_000 });
          const wasOn = (await delivery.getAttribute('aria-checked')) === 'true';
          await cutSlowly('PUT', '/api/v1/shop/availability');
          await delivery.click();
          await taken();
          await vikram.ok('PUT', '/api/v1/shop/availability', { delivery: !wasOn });
          await eventually(() => delivery.getAttribute('aria-checked'), (v) => v === String(!wasOn));
          await page.waitForTimeout(500);
          assert.equal(await page.getByRole('group', { name: 'Orders from the Food Delivery App' }).getByRole('alert').count(), 0, 'no failure');

          const veg = page.getByRole('switch', { name: 'Send veg dishes to Veg kitchen' });
          const vegOn = (await veg.getAttribute('aria-checked')) === 'true';
          await cutSlowly('PUT', '/api/v1/kitchen/veg-mode');
          await veg.click();
          await taken();
          await vikram.ok('PUT', '/api/v1/kitchen/veg-mode', { on: !vegOn });
          await eventually(() => veg.getAttribute('aria-checked'), (v) => v === String(!vegOn));
          await page.waitForTimeout(500);
          assert.equal(await page.getByRole('group', { name: 'Veg kitchen' }).getByRole('alert').count(), 0, 'no failure');
          assert.equal((await vikram.ok('GET', '/api/v1/kitchen/veg-mode')).on, !vegOn);

          // Pressed back, made with its answer cut: shown as asked, no failure.
          await fault({ method: 'PUT', path: '/api/v1/kitchen/veg-mode', loseAnswer: true });
          await page.waitForTimeout(750);
          await veg.click();
          await taken();
          await eventually(() => veg.getAttribute('aria-checked'), (v) => v === String(vegOn));
          await page.waitForTimeout(500);
          assert.equal(await page.getByRole('group', { name: 'Veg kitchen' }).getByRole('alert').count(), 0, 'no failure');
          assert.equal((await vikram.ok('GET', '/api/v1/kitchen/veg-mode')).on, vegOn);
        },
      },
    ];
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        await c.run();
      });
    }
  });
});
