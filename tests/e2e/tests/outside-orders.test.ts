import assert from 'node:assert/strict';
import { afterEach, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation, signIn } from '../lib/station.ts';

// Bill requests, the waiting list and reservations, table QR orders, the
// Food Delivery App with its riders and refunds, and the Swiggy/Zomato panel,
// in Chromium through the real relay and the development main PC. The
// harness page mounts them as the Classic layout will. The page's clock
// starts where the main PC's stands, so deadlines and the 30 s chime can be
// moved on together.

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;
const START = '2026-12-14T07:30:00.000Z';
const DOSA = [{ menuItemId: 'it-samosa', quantity: 2 }];

// Each chime makes a new audio context: count them without a sound device.
const FAKE_AUDIO = `
window.__chimes = [];
const node = () => ({ connect() {}, start() {}, stop() {}, frequency: { value: 0 }, gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} } });
window.AudioContext = class { constructor() { window.__chimes.push(Date.now()); this.currentTime = 0; this.destination = {}; }
  createOscillator() { return node(); } createGain() { return node(); } close() { return Promise.resolve(); } };
`;

describe('outside orders at the till', () => {
  const station = pairedStation();
  let page: Page;
  let staff: StaffApi;
  /** The main PC's interface through the relay, as a second till would use it. */
  const api = (method: string, path: string, body?: unknown) => staff.ok(method, path, body);
  const dev = (path: string, body: unknown = {}) => control(station.mainPc, 'POST', path, body);
  const chimes = () => page.evaluate(() => (window as unknown as { __chimes: number[] }).__chimes.length);
  const tab = (name: RegExp) => page.getByRole('tablist', { name: 'Ways of ordering' }).getByRole('tab', { name });
  const alert = (name: string) => page.getByRole('alertdialog', { name });
  /** Moves the page's clock and the main PC's together. */
  async function wait(ms: number) {
    await dev('/dev/clock', { advanceMs: ms, frozen: true });
    await page.clock.runFor(ms);
  }
  async function shoot(name: string) {
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await screenshot(page, `outside-${name}-${width}x${height}`);
    }
    await resizeTo(page, SIZES[0][0], SIZES[0][1]);
  }

  before(async () => {
    if (station.pending) return;
    await station.reset({ now: START, frozen: true });
    staff = await staffApi('anita');
    // Waiting at sign-in: a Swiggy order and a table's QR order.
    await dev('/dev/online-orders', { platform: 'swiggy', items: DOSA, displayNo: '101', acceptInSeconds: 0, customerName: 'Early Bird' });
    await dev('/dev/qr-orders', { tableId: 't-hall-4', items: DOSA, customerName: 'Nisha' });
    page = await station.newPage();
    await page.addInitScript(FAKE_AUDIO);
    await page.clock.install({ time: new Date(START) });
    page.on('dialog', (d) => void d.accept());
    await openHarness(page, { screen: 'outside', signin: 'anita:anita-pass', tab: 'dine_in' });
    await tab(/^QR Orders \(1\)$/).waitFor({ timeout: 60_000 });
  });
  afterEach(async (t) => {
    if (page && !page.isClosed() && t.name) await screenshot(page, `outside-last-${t.name.slice(0, 30).replace(/\W+/g, '-')}`).catch(() => undefined);
  });

  it('raises no pop-up for orders already there at sign-in, and chimes for them every 30 s', async (t) => {
    if (station.skip(t)) return;
    await page.clock.runFor(3000);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    // Each alert starts its repeat when its own count lands, which on a busy
    // machine can be seconds after the page opened: judge the chimes by their
    // times on the page's clock, not by when this test looks.
    const opened = Date.parse(START);
    let stamps: number[] = [];
    // A timer the clock fires as real time passes runs a little after its moment; on a busy machine, some ms.
    const near = (at: number) => stamps.some((s) => Math.abs(s - at) < 1000);
    const repeated = (s: number) => near(s + 30_000) && near(s + 60_000);
    for (let second = 0; second < 120 && !stamps.some(repeated); second++) {
      await page.clock.runFor(1000);
      stamps = await page.evaluate(() => (window as unknown as { __chimes: number[] }).__chimes.slice());
    }
    assert.ok(stamps.some(repeated), `a chime, again 30 s later and again 30 s after that: ${JSON.stringify(stamps.map((s) => s - opened))}`);
    assert.ok(stamps.every((s) => s >= opened + 30_000), `none at sign-in or before 30 s: ${JSON.stringify(stamps.map((s) => s - opened))}`);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    await shoot('dine-in');
  });

  it('a waiter’s bill request pops up with a chime and is accepted', async (t) => {
    if (station.skip(t)) return;
    const before = await chimes();
    await dev('/dev/bill-requests', { orderId: 'ord-4' });
    await page.clock.runFor(1000);
    await eventually(() => alert('New bill request').count(), (n) => n === 1);
    assert.ok((await chimes()) > before);
    await shoot('bill-request-popup');
    await alert('New bill request').getByRole('button', { name: 'OPEN & GENERATE BILL' }).click();
    await page.getByRole('complementary', { name: 'Open order' }).getByText('Order #1004').waitFor();
    const request = (await api('GET', '/api/v1/bill-requests?status=active')).find((r: any) => r.orderId === 'ord-4');
    assert.equal(request.status, 'accepted');
    await page.getByRole('button', { name: 'Close order' }).click();
  });

  it('Swiggy and Zomato: an order driven through its states before its deadline, and one whose time ran out', async (t) => {
    if (station.skip(t)) return;
    await dev('/dev/online-orders', { platform: 'swiggy', items: DOSA, displayNo: '201', acceptInSeconds: 600, customerName: 'Ria', instructions: '<b>no onion</b>' });
    await page.clock.runFor(1000);
    const popup = alert('New online order');
    await eventually(() => popup.count(), (n) => n === 1);
    await popup.getByRole('button', { name: 'OPEN' }).click();
    assert.equal(await tab(/^Delivery/).getAttribute('aria-selected'), 'true');
    const card = page.getByRole('article', { name: 'Swiggy order 201' });
    await card.waitFor();
    assert.match((await card.textContent())!, /\d+ min left to accept/);
    assert.equal(await card.getByText('<b>no onion</b>').count(), 1, 'the platform’s text stays text');
    await shoot('platform-panel');

    await card.getByRole('button', { name: 'Accept' }).click();
    await card.locator('.online-pill', { hasText: 'Accepted' }).waitFor();
    for (const [button, pill] of [
      ['Preparing', 'Preparing'],
      ['Ready', 'Ready'],
    ]) {
      await card.getByRole('button', { name: button }).click();
      await card.locator('.online-pill', { hasText: pill }).waitFor();
    }
    // Handed to the rider, it leaves the open orders for the finished ones.
    await card.getByRole('button', { name: 'Handed to rider' }).click();
    await card.waitFor({ state: 'detached' });
    const done = await api('GET', '/api/v1/online-orders?status=done');
    assert.equal(done.find((o: any) => o.displayNo === '201').status, 'picked_up');

    // The main PC's clock stood still while the page's ran: set it to the page's moment first.
    const pageNow = await page.evaluate(() => Date.now());
    await dev('/dev/clock', { at: new Date(pageNow).toISOString(), frozen: true });
    await dev('/dev/online-orders', { platform: 'zomato', items: DOSA, displayNo: '202', acceptInSeconds: 100 });
    const late = page.getByRole('article', { name: 'Zomato order 202' });
    await late.waitFor();
    await eventually(() => late.textContent(), (text) => /2 min left to accept/.test(text!));
    await wait(80_000);
    await eventually(() => late.textContent(), (text) => /time is up/.test(text!));
    await wait(30_000);
    await page.getByRole('button', { name: 'Finished' }).click();
    const expired = page.getByRole('article', { name: 'Zomato order 202' });
    await expired.getByText('Not accepted in time; the platform has given up on it.').waitFor();
    await page.getByRole('button', { name: 'Open orders' }).click();
    // The late order raised the pop-up again; "Later" only closes it.
    await popup.getByRole('button', { name: 'Later' }).click();
    await popup.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Finished' }).click();
    await expired.waitFor();
    await shoot('platform-finished');
    await page.getByRole('button', { name: 'Open orders' }).click();
  });

  it('a Food Delivery App order accepted with a rider, its charge changed, delivered and the rider’s cash received', async (t) => {
    if (station.skip(t)) return;
    const shop = await dev('/dev/shop-orders', {
      orderType: 'delivery',
      items: DOSA,
      customerName: 'Asha',
      customerPhone: '98450 33333',
      address: '14, 2nd Main, HSR Layout',
      distanceM: 3200,
      directionsUrl: 'https://maps.example/route?to=HSR',
    });
    await page.clock.runFor(1000);
    const popup = alert('New Food Delivery App order');
    await eventually(() => popup.count(), (n) => n === 1);
    await shoot('app-popup');
    await popup.getByRole('button', { name: 'OPEN' }).click();
    await page.getByRole('button', { name: `Food Delivery App order ${shop.number}: check and accept` }).click();
    const dialog = page.getByRole('dialog', { name: `Food Delivery App order #${shop.number}` });
    const accept = dialog.getByRole('button', { name: 'Accept and send to kitchen' });
    await dialog.getByRole('combobox', { name: 'Delivery person' }).locator('option', { hasText: 'Suresh' }).waitFor({ state: 'attached' });
    assert.equal(await accept.isDisabled(), true, 'no rider chosen yet');
    await dialog.getByRole('combobox', { name: 'Delivery person' }).selectOption({ label: 'Suresh' });
    await shoot('app-order-dialog');
    await accept.click();
    await dialog.waitFor({ state: 'detached' });

    const accepted = (await api('GET', '/api/v1/shop/orders?scope=recent')).find((o: any) => o.id === shop.id);
    const order = await api('GET', `/api/v1/orders/${accepted.orderId}`);
    assert.equal(order.deliveryPersonId, 'rider-2');
    await page.getByRole('button', { name: new RegExp(`#${order.orderNumber}\\b`) }).first().click();
    const pane = page.getByRole('complementary', { name: 'Open order' });
    await pane.getByText('Delivery charge').waitFor();
    assert.equal(await pane.getByRole('link', { name: 'Directions' }).getAttribute('href'), 'https://maps.example/route?to=HSR');
    await pane.getByRole('button', { name: 'Change charge' }).click();
    const change = page.getByRole('dialog', { name: `Change the delivery charge of order #${order.orderNumber}` });
    await change.getByLabel('New delivery charge').fill('55');
    await change.getByLabel('Reason').fill('road works on the way');
    await shoot('change-charge');
    await change.getByRole('button', { name: 'Change charge' }).click();
    await change.waitFor({ state: 'detached' });
    await pane.getByText('Set by hand').waitFor();
    assert.match((await pane.textContent())!, /₹55\.00/);

    await dev(`/dev/orders/${order.id}/delivery`, { status: 'picked_up' });
    await dev(`/dev/orders/${order.id}/delivery`, { status: 'delivered' });
    await page.getByRole('button', { name: 'Close order' }).click();
    await tab(/^Takeaway/).click();
    await tab(/^Delivery/).click();
    const cash = page.getByRole('region', { name: 'Cash with delivery persons' });
    await cash.getByText('Suresh').waitFor();
    await shoot('delivery-rider-cash');
    await cash.locator('.rider-cash__pill', { hasText: 'Suresh' }).getByRole('button', { name: 'Received' }).click();
    await eventually(() => cash.getByText('Suresh').count(), (n) => n === 0);
    const riders = await api('GET', '/api/v1/delivery-persons/cash');
    assert.equal(riders.find((r: any) => r.deliveryPersonId === 'rider-2'), undefined);
  });

  // Anita accepts with Ramesh; her request is held at the main PC (then answered, or cut) while Vikram accepts
  // the same order with Suresh. Her dialog goes when the list sees it accepted; what her press ended as is said.
  for (const [how, fault, said] of [
    ['refused', { delayMs: 3000 }, (n: number) => `Order #${n} was already accepted. It is accepted with Suresh as its delivery person, not Ramesh. Change the delivery person on the order if Ramesh takes it.`],
    ['cut on its way', { delayMs: 3000, drop: true }, (n: number) => `Order #${n} is accepted with Suresh as its delivery person, not Ramesh. Change the delivery person on the order if Ramesh takes it.`],
  ] as const) {
    it(`an app order accepted with Ramesh, ${how} while Vikram accepts it with Suresh: said after the dialog went, with the person the order holds`, async (t) => {
      if (station.skip(t)) return;
      const vikram = await staffApi('vikram');
      const shop = await dev('/dev/shop-orders', { orderType: 'delivery', items: DOSA, customerName: `Two Tills ${how}`, customerPhone: '98450 44444', address: '7, 1st Cross, Jayanagar' });
      await page.clock.runFor(1000);
      const popup = alert('New Food Delivery App order');
      await eventually(() => popup.count(), (n) => n === 1);
      await popup.getByRole('button', { name: 'OPEN' }).click();
      await page.getByRole('button', { name: `Food Delivery App order ${shop.number}: check and accept` }).click();
      const title = `Food Delivery App order #${shop.number}`;
      const dialog = page.getByRole('dialog', { name: title });
      const person = dialog.getByRole('combobox', { name: 'Delivery person' });
      await person.locator('option', { hasText: 'Ramesh' }).waitFor({ state: 'attached' });
      await person.selectOption('rider-1');
      await dev('/dev/faults', { method: 'POST', path: '/api/v1/shop/orders/:id/accept', times: 1, ...fault });
      await dialog.getByRole('button', { name: 'Accept and send to kitchen' }).click();
      await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);
      await vikram.ok('POST', `/api/v1/shop/orders/${shop.id}/accept`, { deliveryPersonId: 'rider-2' });
      await page.getByRole('dialog', { name: title }).getByRole('alert').filter({ hasText: said(shop.number) }).waitFor();
      await shoot(`app-accept-${how.replace(/\W+/g, '-')}`);
      const accepted = (await api('GET', '/api/v1/shop/orders?scope=recent')).find((o: any) => o.id === shop.id);
      assert.equal((await api('GET', `/api/v1/orders/${accepted.orderId}`)).deliveryPersonId, 'rider-2', 'Vikram’s Suresh, once');
      const made = (await control(station.mainPc, 'GET', '/dev/orders')).filter((o: any) => o.customerName === `Two Tills ${how}`);
      assert.equal(made.length, 1, 'one till order');
      await page.getByRole('dialog', { name: title }).getByRole('button', { name: 'OK' }).click();
      await page.getByRole('dialog', { name: title }).waitFor({ state: 'detached' });
    });
  }

  it('a paid-online pickup rejected leaves a refund card that is marked done', async (t) => {
    if (station.skip(t)) return;
    const shop = await dev('/dev/shop-orders', { orderType: 'pickup', items: DOSA, customerName: 'Kabir', paidOnline: { providerLabel: 'PhonePe' } });
    await tab(/^Takeaway/).click();
    await page.getByRole('button', { name: `Food Delivery App order ${shop.number}: check and accept` }).click();
    const dialog = page.getByRole('dialog', { name: `Food Delivery App order #${shop.number}` });
    await dialog.getByText('PAID ONLINE', { exact: true }).waitFor();
    await dialog.getByRole('button', { name: 'Reject' }).click();
    const reject = page.getByRole('dialog', { name: `Reject order #${shop.number}` });
    await reject.getByText(/money is owed back/).waitFor();
    await reject.getByLabel(/Reason/).fill('  out of samosas ');
    await reject.getByRole('button', { name: 'Reject order' }).click();
    const refund = page.getByRole('button', { name: new RegExp(`^Refund due for order ${shop.number}:`) });
    await refund.waitFor();
    await shoot('takeaway-refund');
    await refund.click();
    const done = page.getByRole('dialog', { name: `Refund for order #${shop.number}` });
    await done.getByLabel('How you returned it (optional)').fill('sent back in PhonePe');
    await done.getByRole('button', { name: 'Refunded' }).click();
    await refund.waitFor({ state: 'detached' });
    assert.equal((await api('GET', '/api/v1/shop/refunds')).length, 0);
  });

  it('QR orders announced, one accepted and one rejected', async (t) => {
    if (station.skip(t)) return;
    await tab(/^Dine-in/).click();
    const before = await chimes();
    const second = await dev('/dev/qr-orders', { tableId: 't-hall-6', items: DOSA, customerName: 'Omar', notes: '<script>alert(1)</script>' });
    await page.clock.runFor(1000);
    const popup = alert('New QR table order');
    await eventually(() => popup.count(), (n) => n === 1);
    assert.ok((await chimes()) > before);
    await shoot('qr-popup');
    await popup.getByRole('button', { name: 'OPEN' }).click();
    const list = page.getByRole('list', { name: 'QR orders' });
    await list.waitFor();
    await shoot('qr-panel');
    const cards = list.getByRole('button', { name: /: check and accept$/ });
    assert.equal(await cards.count(), 2);
    // Oldest waiting first: the one there at sign-in.
    await cards.first().click();
    let dialog = page.getByRole('dialog', { name: /^QR order #\d+ · Table T4$/ });
    await dialog.getByRole('button', { name: 'Accept and send to kitchen' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: `QR order ${second.number}, table T6: check and accept` }).click();
    dialog = page.getByRole('dialog', { name: `QR order #${second.number} · Table T6` });
    await dialog.getByText('<script>alert(1)</script>').waitFor();
    await dialog.getByRole('button', { name: 'Reject' }).click();
    const reject = page.getByRole('dialog', { name: `Reject QR order #${second.number}` });
    await reject.getByLabel(/Reason/).fill('kitchen closing');
    await reject.getByRole('button', { name: 'Reject order' }).click();
    await reject.waitFor({ state: 'detached' });
    const orders = await api('GET', '/api/v1/qr/orders?scope=recent');
    assert.deepEqual(orders.map((o: any) => o.status).sort(), ['accepted', 'rejected']);
    await eventually(() => list.getByRole('button', { name: /: check and accept$/ }).count(), (n) => n === 0);
  });

  it('at rest: sockets and requests per minute of Cashier Control in the Classic layout, and of the outside-order pieces alone', async (t) => {
    if (station.skip(t)) return;
    /** Opens a page, lets it settle, then counts what one minute of its clock sends. */
    async function measure(url: string, ready: (p: Page) => Promise<void>) {
      const p = await station.newPage();
      await p.addInitScript(FAKE_AUDIO);
      await p.clock.install({ time: new Date(await page.evaluate(() => Date.now())) });
      const sockets: string[] = [];
      const requests: string[] = [];
      // What is on its way: requests not yet answered, sockets without their first notice.
      const going = new Set<unknown>();
      p.on('websocket', (ws) => {
        sockets.push(new URL(ws.url()).pathname);
        going.add(ws);
        ws.once('framereceived', () => going.delete(ws));
        ws.once('close', () => going.delete(ws));
      });
      p.on('request', (r) => {
        going.add(r);
        const u = new URL(r.url());
        if (u.port === '7421') requests.push(`${r.method()} ${u.pathname}${u.search}`);
      });
      p.on('requestfinished', (r) => going.delete(r));
      p.on('requestfailed', (r) => going.delete(r));
      await p.goto(url);
      await ready(p);
      // Settled: every socket is up and its first notices are in, for three rounds running.
      let still = 0;
      while (still < 3) {
        const before = sockets.length;
        await p.clock.runFor(5_000);
        await eventually(() => going.size, (n) => n === 0);
        still = sockets.length === before && before > 0 ? still + 1 : 0;
      }
      const [s0, r0] = [sockets.length, requests.length];
      await p.clock.runFor(60_000);
      const minute = requests.slice(r0);
      const byPath: Record<string, number> = {};
      for (const r of minute) byPath[r] = (byPath[r] ?? 0) + 1;
      await p.close();
      return { socketsOpen: s0, socketsOpenedInMinute: sockets.length - s0, requestsPerMinute: minute.length, byPath };
    }
    const pieces = await measure(`${PAGE_ORIGIN}/e2e-harness.html?${new URLSearchParams({ screen: 'outside', signin: 'priya:priya-pass', tab: 'dine_in' })}`, (p) =>
      p.getByRole('tab', { name: /^Dine-in/ }).waitFor({ timeout: 60_000 }),
    );
    const classic = await measure(`${PAGE_ORIGIN}/`, async (p) => {
      await signIn(p, 'u-cashier');
      await p.getByRole('heading', { name: 'Cashier Control' }).waitFor({ timeout: 60_000 });
      await p.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /Dine-in/ }).waitFor({ timeout: 60_000 });
    });
    console.log(`# at rest, one minute: ${JSON.stringify({ pieces, classic })}`);
    // Every poll runs at most every 15 s, four a minute per source; the shop and QR statuses are polled by
    // two pieces each (the alert and the list or count), as each piece polls on its own.
    for (const [path, n] of Object.entries(pieces.byPath)) assert.ok(n <= (/shop\/status|qr\/status/.test(path) ? 8 : 4), `${path} ${n} times a minute`);
    assert.equal(pieces.socketsOpenedInMinute, 0, 'no socket opened again at rest');
  });

  it('the Classic order screen of a delivery order carries its delivery charge', async (t) => {
    if (station.skip(t)) return;
    const p = await station.newPage();
    await openCashierControl(p, 'u-cashier', 'classic');
    await p.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Delivery/ }).click({ timeout: 60_000 });
    await p.getByRole('region', { name: 'Swiggy and Zomato orders' }).waitFor({ timeout: 60_000 });
    // The quiet panel keeps to its share of the height: the boxes below stay reachable at 1366×768.
    for (const [width, height] of SIZES) {
      await resizeTo(p, width, height);
      await screenshot(p, `outside-classic-delivery-tab-${width}x${height}`);
    }
    await resizeTo(p, SIZES[0][0], SIZES[0][1]);
    await p.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1012/ }).click({ timeout: 60_000 });
    const bar = p.locator('.delivery-bar');
    await bar.getByText('Delivery charge').waitFor({ timeout: 60_000 });
    assert.equal(await bar.getByRole('button', { name: 'Change charge' }).count(), 1);
    for (const [width, height] of SIZES) {
      await resizeTo(p, width, height);
      await screenshot(p, `outside-classic-delivery-order-${width}x${height}`);
    }
    await p.close();
  });

  it('a waiting guest seated; a reservation made and seated at its table', async (t) => {
    if (station.skip(t)) return;
    await tab(/^Reservations/).click();
    const deepa = page.locator('.waiting-card', { hasText: 'Deepa' });
    await deepa.waitFor();
    await shoot('reservations');
    await deepa.getByRole('button', { name: 'Seat' }).click();
    const seat = page.getByRole('dialog', { name: /^Seat token/ });
    await seat.getByRole('combobox', { name: 'Free table' }).selectOption('t-hall-8');
    await seat.getByRole('button', { name: 'Seat them' }).click();
    await seat.waitFor({ state: 'detached' });
    const waiting = await api('GET', '/api/v1/waiting');
    assert.equal(waiting.find((w: any) => w.guestName === 'Deepa').status, 'seated');

    await page.getByRole('button', { name: 'New reservation' }).click();
    const form = page.getByRole('dialog', { name: 'New reservation' });
    await form.getByRole('combobox', { name: 'Table' }).selectOption('t-hall-1');
    await form.getByLabel('Customer name').fill('Leela <i>Nair</i>');
    await form.getByLabel('Guests').fill('3');
    await shoot('reservation-form');
    await form.getByRole('button', { name: 'Book table' }).click();
    await form.waitFor({ state: 'detached' });
    await page.getByRole('cell', { name: 'Leela <i>Nair</i>', exact: true }).waitFor();

    await tab(/^Dine-in/).click();
    const t1 = page.locator('.tcard', { has: page.locator('.tcard__name', { hasText: /^T1$/ }) });
    await eventually(() => t1.locator('.tcard__pill').textContent(), (p) => p === 'Reserved');
    await t1.click();
    const reserved = page.getByRole('dialog', { name: 'T1 is reserved' });
    await shoot('reserved-table');
    await reserved.getByRole('button', { name: /^Seat Leela <i>Nair<\/i> & start order$/ }).click();
    await page.getByRole('complementary', { name: 'Open order' }).getByText(/T1$/).waitFor();
    const booking = (await api('GET', '/api/v1/reservations')).find((r: any) => r.customerName === 'Leela <i>Nair</i>');
    assert.equal(booking.status, 'seated');
  });
});
