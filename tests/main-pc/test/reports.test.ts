import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { send, TestPc, type Session } from './client.ts';

// The POS Report's figures over the demo's week of sales (six earlier
// business days and today, 2026-12-14 13:00 in Bengaluru), and the
// customer display's payment.
describe('reports and the customer display', () => {
  let tpc: TestPc;
  let owner: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00Z', frozen: true });
    owner = await tpc.signIn('anita');
  });
  after(() => tpc.stop());

  const WEEK = 'from=2026-12-08&to=2026-12-14';
  const sum = (rows: Record<string, number>[], key: string) => rows.reduce((a, r) => a + r[key], 0);

  it('sums the week by business day: small-hours sales count for the day before, voided bills for nothing', async () => {
    const s = (await owner.get(`/api/v1/reports/pos?${WEEK}`)).body;
    assert.deepEqual(
      s.days.map((d: { businessDate: string; bills: number }) => [d.businessDate, d.bills]),
      [['2026-12-08', 4], ['2026-12-09', 4], ['2026-12-10', 4], ['2026-12-11', 4], ['2026-12-12', 4], ['2026-12-13', 5], ['2026-12-14', 4]],
      'the 00:40 parcel of the 12th is a sale of the 12th; the voided bill of the 12th is not counted',
    );
    for (const d of s.days) assert.equal(d.taxableMinor, d.grossMinor - d.discountMinor, `${d.businessDate}: no service charge in the demo`);
    // Every figure comes from the same bills, whichever way they are cut.
    const billTotal = sum(s.days, 'totalMinor');
    for (const list of ['hours', 'orderTypes', 'priceTypes', 'cashiers', 'waiters']) assert.equal(sum(s[list], 'amountMinor'), billTotal, list);
    assert.equal(sum(s.gst, 'cgstMinor') + sum(s.gst, 'sgstMinor'), sum(s.days, 'gstMinor'));
    assert.equal(sum(s.items, 'amountMinor'), sum(s.days, 'grossMinor'));
    assert.deepEqual(s.priceTypes.map((p: { name: string }) => p.name), ['Standard', 'Corporate']);
    assert.deepEqual(s.payments.find((p: { methodName: string }) => p.methodName === 'Card').refundsMinor, 42000);
    assert.equal(s.days.find((d: { businessDate: string }) => d.businessDate === '2026-12-09').refundsMinor, 42000);

    assert.deepEqual(s.voids, [{ businessDate: '2026-12-12', invoiceNumber: 'ST/2026-27/00017', amountMinor: 79800, detail: 'Billed to the wrong table', by: 'Vikram Shah' }]);
    assert.deepEqual(
      s.cancellations.map((c: { itemName: string; wasSent: boolean; cancelledBy: string; approvedBy: string | null }) => [c.itemName, c.wasSent, c.cancelledBy, c.approvedBy]),
      [['Masala Chai', false, 'Arjun Das', null], ['Paneer Tikka', true, 'Arjun Das', 'Vikram Shah'], ['Surmai Fish Fry', true, 'Arjun Das', 'Vikram Shah'], ['Fresh Lime Soda', true, 'Arjun Das', 'Vikram Shah']],
    );
    assert.deepEqual(s.discounts.map((d: { detail: string }) => d.detail), ['Complimentary: the owner’s guests', 'Regular customer', '=FLAT100 voucher']);

    // A From after the To is an empty range, not an error.
    const inverted = (await owner.get('/api/v1/reports/pos?from=2026-12-14&to=2026-12-08')).body;
    assert.deepEqual([inverted.days, inverted.items, inverted.gst], [[], [], []]);
  });

  it('lists every report of the catalogue, keeps a waiter’s own orders, and refuses what it cannot answer', async () => {
    const kinds = ['overall', 'overall-summary', 'takeaway', 'delivery', 'express', 'kot', 'cancelled-kots', 'cancelled-items', 'void-invoices', 'nc-bills', 'nc-items'];
    for (const kind of kinds) {
      const reply = await owner.get(`/api/v1/reports/pos/list/${kind}?${WEEK}`);
      assert.equal(reply.status, 200, kind);
      const { columns, rows, totals, subtitle } = reply.body;
      assert.equal(subtitle, '2026-12-08 to 2026-12-14');
      assert.ok(rows.length > 0, `${kind} has rows in the demo week`);
      const keys = new Set(columns.map((c: { key: string }) => c.key));
      for (const row of rows) for (const key of Object.keys(row)) assert.ok(keys.has(key), `${kind}: ${key} is a column`);
      for (const c of columns.filter((c: { kind: string }) => c.kind === 'money')) {
        assert.equal(totals[c.key], sum(rows.map((r: Record<string, number>) => ({ v: r[c.key] ?? 0 })), 'v'), `${kind}: total of ${c.key}`);
      }
    }
    const overall = (await owner.get(`/api/v1/reports/pos/list/overall?${WEEK}`)).body;
    assert.ok(overall.rows.every((r: { rating: number | null }) => r.rating === null || (r.rating >= 0 && r.rating <= 5)));
    assert.equal((await owner.get(`/api/v1/reports/pos/list/cancelled-kots?${WEEK}`)).body.rows[0].items, '1 × Surmai Fish Fry, 2 × Fresh Lime Soda');

    const waiters = (await owner.get('/api/v1/reports/pos/waiters')).body;
    assert.deepEqual(waiters.map((w: { id: string }) => w.id), ['u-owner', 'u-waiter', 'u-cashier', 'u-manager']);
    assert.deepEqual(waiters[1], { id: 'u-waiter', name: 'Arjun Das', roleName: 'Waiter' });
    const arjun = (await owner.get(`/api/v1/reports/pos/list/overall?${WEEK}&waiterId=u-waiter`)).body;
    assert.equal(arjun.subtitle, '2026-12-08 to 2026-12-14 · Arjun Das');
    assert.ok(arjun.rows.length > 0 && arjun.rows.length < overall.rows.length);
    assert.ok(arjun.rows.every((r: { waiter: string }) => r.waiter === 'Arjun Das'));

    const day = (await owner.get('/api/v1/reports/pos/list/void-invoices?from=2026-12-12&to=2026-12-12')).body;
    assert.deepEqual([day.subtitle, day.rows.length, day.rows[0].by], ['2026-12-12', 1, 'Vikram Shah']);

    const refused = [
      [owner, '/api/v1/reports/pos/list/everything?' + WEEK, 404, 'NOT_FOUND'],
      [owner, '/api/v1/reports/pos/list/overall?from=2026-12-08', 422, 'VALIDATION_FAILED'],
      [owner, '/api/v1/reports/pos?from=12/08/2026&to=2026-12-14', 422, 'VALIDATION_FAILED'],
      [await tpc.signIn('arjun'), '/api/v1/reports/pos?' + WEEK, 403, 'FORBIDDEN'],
      [await tpc.signIn('ravi'), '/api/v1/delivery-fee/reports?' + WEEK, 403, 'FORBIDDEN'],
    ] as const;
    for (const [who, path, status, code] of refused) {
      const reply = await who.get(path);
      assert.deepEqual([reply.status, reply.body.error.code], [status, code], path);
    }
    assert.equal((await (await tpc.signIn('priya')).get('/api/v1/reports/pos?' + WEEK)).status, 200, 'a cashier holds reports.pos');
  });

  it('counts delivery charges by day, distance and method, with the charges changed by hand', async () => {
    const report = (await owner.get(`/api/v1/delivery-fee/reports?${WEEK}`)).body;
    assert.deepEqual(report.totals, {
      orders: 7,
      chargedMinor: 26000,
      discountMinor: 1000,
      handSetOrders: 2,
      averageDistanceM: 3622.5,
      longestDistanceM: 7800,
      byDistanceOrders: 4,
      flatOrders: 0,
      counterOrders: 3,
      ruleMinor: 16800,
      handSetDifferenceMinor: -1800,
    });
    assert.equal(sum(report.byDay, 'orders'), 7);
    assert.deepEqual(report.byBand.map((b: { label: string }) => b.label), ['Up to 2 km', '2–5 km', '5–8 km', 'No road distance']);
    assert.deepEqual(report.changes.map((c: { via: string; approvedBy: string | null }) => [c.via, c.approvedBy]), [['order', 'Vikram Shah'], ['switch', null]]);

    // Today alone: the delivery typed at the counter (ord-12); a cancelled one is not counted.
    const cashier = await tpc.signIn('priya');
    const order = (await cashier.get('/api/v1/orders/ord-12')).body;
    assert.equal((await cashier.post('/api/v1/orders/ord-12/cancel', { expectedVersion: order.version, reason: 'Customer not home' })).status, 200);
    const today = (await owner.get('/api/v1/delivery-fee/reports?from=2026-12-14&to=2026-12-14')).body;
    assert.equal(today.totals.orders, 0);
    // An order of the restaurant's own app counts once it is accepted, priced by its road distance.
    const app = await tpc.dev('POST', '/dev/shop-orders', { orderType: 'delivery', items: [{ menuItemId: 'it-masala-dosa', quantity: 1 }], customerName: 'Asha', address: 'Jakkasandra', distanceM: 2600, deliveryFeeMinor: 3500 });
    assert.equal((await owner.get('/api/v1/delivery-fee/reports?from=2026-12-14&to=2026-12-14')).body.totals.orders, 0, 'not before it is accepted');
    assert.equal((await owner.post(`/api/v1/shop/orders/${app.id}/accept`, {})).status, 200);
    const accepted = (await owner.get('/api/v1/delivery-fee/reports?from=2026-12-14&to=2026-12-14')).body;
    assert.deepEqual([accepted.totals.orders, accepted.totals.byDistanceOrders, accepted.totals.ruleMinor, accepted.byBand[0].label], [1, 1, 3500, '2–5 km']);
    const cancelled = (await owner.get('/api/v1/reports/pos?from=2026-12-14&to=2026-12-14')).body.cancellations;
    assert.ok(cancelled.length > 0 && cancelled.every((c: { cancelledBy: string; reason: string }) => c.cancelledBy === 'Priya Nair' && c.reason === 'Customer not home'));
  });

  it('shows the customer the waiting QR without a sign-in, takes their "I have paid", and thanks them once verified', async () => {
    const display = () => tpc.call('GET', '/api/v1/upi/display');
    assert.deepEqual([(await display()).status, (await display()).body], [204, undefined], 'nothing to pay: nothing to show');

    const cashier = await tpc.signIn('priya');
    const bill = (await cashier.get('/api/v1/orders/ord-7')).body.bill;
    const qr = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    let shown = (await display()).body;
    assert.deepEqual([shown.id, shown.status, shown.restaurantName, shown.place, shown.provider], [qr.id, 'waiting', 'Saffron Table', 'T7', '']);
    assert.match(shown.qrSvg, /^<svg /);

    const claimed = await tpc.call('POST', `/api/v1/upi/display/${qr.id}/claim`, {});
    assert.deepEqual([claimed.status, claimed.body.status, claimed.body.claimedVia], [200, 'claimed', 'customer_display']);
    assert.equal((await tpc.call('POST', `/api/v1/upi/display/${qr.id}/claim`, {})).body.status, 'claimed', 'a second press changes nothing');

    const verified = (await cashier.post(`/api/v1/upi/requests/${qr.id}/verify`, { expectedVersion: claimed.body.version })).body;
    assert.equal(verified.status, 'verified');
    assert.equal((await display()).body.status, 'verified');
    await tpc.dev('POST', '/dev/clock', { advanceMs: 21_000 });
    assert.equal((await display()).status, 204, 'back to the welcome screen');
    assert.equal((await tpc.call('POST', `/api/v1/upi/display/${qr.id}/claim`, {})).body.error.code, 'UPI_CHANGED');

    // A gateway's QR shows as a waiting request with its provider; the customer cannot claim it.
    const t9 = (await cashier.get('/api/v1/orders/ord-6')).body;
    const bill2 = (await cashier.post('/api/v1/orders/ord-6/bill', { requestId: randomUUID(), expectedVersion: t9.version, serviceCharge: false })).body;
    const gw = (await cashier.post(`/api/v1/bills/${bill2.id}/gateway-payment`, { provider: 'paynest' })).body;
    shown = (await display()).body;
    assert.deepEqual([shown.id, shown.status, shown.provider, shown.vpa, shown.place], [gw.id, 'waiting', 'paynest', 'PayNest', 'T9']);
    assert.equal((await tpc.call('POST', `/api/v1/upi/display/${gw.id}/claim`, {})).status, 404);

    // Without the device token the main PC answers nobody.
    assert.equal((await send(tpc.port, 'GET', '/api/v1/upi/display')).status, 401);
  });
});
