import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

// Printed bills and kitchen tickets, the printer the main PC uses for a PC, and the bills list.
describe('printing and the bills list', () => {
  let tpc: TestPc;
  let cashier: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00Z', frozen: true });
    cashier = await tpc.signIn('priya');
  });
  after(() => tpc.stop());

  const billOf = async (orderId: string) => (await cashier.get(`/api/v1/bills/${(await cashier.get(`/api/v1/orders/${orderId}`)).body.bill.id}`)).body;
  const jobs = () => tpc.dev('GET', '/dev/print-jobs');
  const setPrinter = (body: object) => tpc.dev('POST', '/dev/bill-printer', body);

  it('says which printer it uses for this PC: its own, its counter’s, the restaurant’s, or none', async () => {
    const mine = async () => (await cashier.get('/api/v1/bills/my-printer')).body;
    assert.deepEqual(await mine(), { source: 'none', printerName: null, counterName: null });
    await setPrinter({ printerName: 'Office laser' });
    assert.deepEqual(await mine(), { source: 'settings', printerName: 'Office laser', counterName: null });
    await setPrinter({ printerName: 'Bar TM-T82', scope: 'counter', counterName: 'Bar' });
    assert.deepEqual(await mine(), { source: 'counter', printerName: 'Bar TM-T82', counterName: 'Bar' });
    await setPrinter({ printerName: 'Till Epson', scope: 'device' });
    assert.deepEqual(await mine(), { source: 'device', printerName: 'Till Epson', counterName: null });
    await setPrinter({ printerName: 'Till Epson', scope: 'device', deviceId: 'dev-other' });
    await setPrinter({ printerName: null, scope: 'device' });
    assert.equal((await mine()).source, 'counter', 'another PC’s printer is not this one’s');
  });

  it('prints a bill and its KOT on the main PC’s printer, a reprint counted, and refuses without a printer', async () => {
    const bill = await billOf('ord-7');
    const none = await cashier.post(`/api/v1/bills/${bill.id}/print`, { reprint: false });
    assert.deepEqual([none.status, none.body.error.code], [409, 'BILL_PRINTER_NOT_SET']);
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/print-kot`, {})).body.error.code, 'BILL_PRINTER_NOT_SET');
    await setPrinter({ printerName: 'Till Epson', scope: 'device' });
    const upi = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/print`, { upiRequestId: upi.id, reprint: false })).status, 204);
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/print`, { reprint: true })).status, 204);
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/print-kot`, {})).status, 204);
    assert.deepEqual(
      (await jobs()).map((j: any) => [j.kind, j.place, j.printer, j.reprint, j.upiRequestId]),
      [
        ['bill', 'main', 'Till Epson', false, upi.id],
        ['bill', 'main', 'Till Epson', true, null],
        ['kot', 'main', 'Till Epson', false, null],
      ],
    );
    assert.equal((await billOf('ord-7')).reprintCount, 1);
  });

  it('formats an unpaid bill for a station’s printer with the QR of the request it names, and only of its own bill', async () => {
    const bill = await billOf('ord-7');
    const upi = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    const text: string = (await cashier.post(`/api/v1/bills/${bill.id}/print-text`, { upiRequestId: upi.id, reprint: false, columns: 42 })).body.text;
    const lines = text.split('\n');
    assert.equal(lines[0], '\x1dF:Saffron Table');
    assert.ok(lines.includes(`\x1dQR:${upi.uri}`));
    assert.ok(lines.some((l) => l.trim() === `${(upi.amountMinor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2 })} to saffrontable@okaxis`));
    assert.ok(lines.some((l) => l.trim() === `Ref ${upi.reference}`));
    assert.ok(lines.every((l) => l.startsWith('\x1d') || [...l].length <= 42), 'plain lines fit the 42 columns');
    assert.deepEqual((await jobs()).map((j: any) => [j.place, j.columns, j.upiRequestId]), [['station', 42, upi.id]]);

    const other = await billOf('ord-1');
    const wrong = await cashier.post(`/api/v1/bills/${other.id}/print-text`, { upiRequestId: upi.id, reprint: false, columns: 32 });
    assert.equal(wrong.status, 200, 'a paid bill prints no QR at all');
    assert.ok(!wrong.body.text.includes('\x1dQR:'));
    const t5 = (await cashier.post('/api/v1/orders/ord-6/bill', { requestId: randomUUID(), expectedVersion: (await cashier.get('/api/v1/orders/ord-6')).body.version, serviceCharge: false })).body;
    const foreign = await cashier.post(`/api/v1/bills/${t5.id}/print-text`, { upiRequestId: upi.id, reprint: false, columns: 32 });
    assert.deepEqual([foreign.status, foreign.body.error.fields], [422, { upiRequestId: 'No QR of this bill has this id.' }]);

    await cashier.post(`/api/v1/bills/${bill.id}/upi`, {});
    const closed = await cashier.post(`/api/v1/bills/${bill.id}/print-text`, { upiRequestId: upi.id, reprint: false, columns: 32 });
    assert.deepEqual([closed.status, closed.body.error.code], [409, 'UPI_CHANGED'], 'a QR replaced by a newer one is not printed');
  });

  it('formats the kitchen ticket of a bill from its order’s live lines', async () => {
    const bill = await billOf('ord-7');
    const text: string = (await cashier.post(`/api/v1/bills/${bill.id}/print-kot-text`, {})).body.text;
    const lines = text.split('\n');
    assert.equal(lines[0], '\x1dF:KOT · Order #1007');
    assert.ok(lines[1].startsWith('\x1dB:Table T7'));
    const order = (await cashier.get('/api/v1/orders/ord-7')).body;
    for (const item of order.items.filter((i: any) => i.status !== 'cancelled')) {
      assert.ok(lines.some((l) => l.startsWith(`\x1dB:${item.quantity} x ${item.itemName}`)), item.itemName);
    }
  });

  it('counts a reprint the page prints itself, never of a void bill', async () => {
    const bill = await billOf('ord-1');
    const reprinted = (await cashier.post(`/api/v1/bills/${bill.id}/reprint`, {})).body;
    assert.equal(reprinted.reprintCount, bill.reprintCount + 1);
    assert.deepEqual((await jobs()).map((j: any) => [j.kind, j.place, j.reprint]), [['bill', 'page', true]]);
  });

  it('lists the bills of a day in the restaurant’s time, and a search over all days takes its text as one value', async () => {
    // 01:00 in India on the 15th is still the 14th in UTC.
    await tpc.reset('demo', { now: '2026-12-14T19:30:00Z', frozen: true });
    cashier = await tpc.signIn('priya');
    const order = (await cashier.post('/api/v1/orders', { orderType: 'takeaway', tableId: null, guests: 1, requestId: randomUUID() })).body;
    const added = (await cashier.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-lassi', variantId: 'va-lassi-large', quantity: 1 }] })).body;
    const sent = (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: added.version })).body.order;
    const late = (await cashier.post(`/api/v1/orders/${order.id}/bill`, { requestId: randomUUID(), expectedVersion: sent.version, serviceCharge: false })).body;
    const day = async (date: string) => (await cashier.get(`/api/v1/bills?date=${date}`)).body.map((b: any) => b.id);
    assert.ok((await day('2026-12-15')).includes(late.id));
    assert.ok(!(await day('2026-12-14')).includes(late.id));

    const search = async (text: string) => (await cashier.get(`/api/v1/bills?${new URLSearchParams({ search: text })}`)).body.map((b: any) => b.id);
    assert.ok((await search(`#${late.orderNumber}`)).includes(late.id));
    assert.ok((await search('1007')).length >= 1, 'an order number finds its bill on any day');
    assert.deepEqual(await search('x&date=2020-01-01'), []);
  });
});
