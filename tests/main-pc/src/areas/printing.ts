import type { Bill, MyBillPrinter, TicketText } from '../../../../web/src/api/contract/index.ts';
import { billView, findBill, type BillRecord } from '../model/bills.ts';
import { printerFor, requirePrinter, ticketQr, type PrintJobRecord } from '../model/printing.ts';
import { billText, kotText } from '../model/ticket.ts';
import { fail, type Api, type Ctx } from '../rules.ts';
import type { Services } from '../server.ts';

/**
 * Printed bills and kitchen tickets: on the main PC's printer, as ticket text
 * for a station's own printer, or counted for a receipt a station's page
 * prints. Every print is recorded (GET /dev/print-jobs).
 */
export function printingArea(api: Api, services: Services): void {
  const deviceOf = (ctx: Ctx<unknown>) => {
    const token = ctx.req.headers['x-device-token'];
    return (typeof token === 'string' && services.store.devices.get(token)?.deviceId) || null;
  };

  const record = (ctx: Ctx<unknown>, bill: BillRecord, job: Pick<PrintJobRecord, 'kind' | 'place' | 'printer'> & Partial<PrintJobRecord>) => {
    ctx.r.printJobs.push({ at: ctx.r.clock.iso(), billId: bill.id, deviceId: deviceOf(ctx), reprint: false, upiRequestId: null, columns: null, byId: ctx.user.id, ...job });
  };

  /** The print options of a bill: a reprint is counted and printed as a duplicate; a QR only on an unpaid bill. */
  const billOptions = (ctx: Ctx<{ id: string }>) => {
    const bill = findBill(ctx.r, ctx.params.id);
    const reprint = ctx.body.bool('reprint');
    const upiRequestId = ctx.body.optText('upiRequestId', { max: 100 });
    return { bill, reprint, upiRequestId };
  };

  const kotOf = (ctx: Ctx<unknown>, bill: BillRecord) => {
    const order = ctx.r.orders.get(bill.orderId)!;
    return kotText(ctx.r, order, order.lines, `KOT · Order #${order.orderNumber}`);
  };

  api.get('/api/v1/bills/my-printer', {}, (ctx): MyBillPrinter => printerFor(ctx.r, deviceOf(ctx)));

  api.post('/api/v1/bills/:id/print', { permission: ['bills.settle', 'bills.reprint'] }, (ctx) => {
    const { bill, reprint, upiRequestId } = billOptions(ctx);
    ctx.body.done();
    const printer = requirePrinter(ctx.r, deviceOf(ctx));
    const qr = ticketQr(ctx.r, bill, upiRequestId);
    if (reprint) bill.reprintCount += 1;
    record(ctx, bill, { kind: 'bill', place: 'main', printer, reprint, upiRequestId: qr ? upiRequestId : null });
  });

  api.post('/api/v1/bills/:id/print-text', { permission: ['bills.settle', 'bills.reprint'] }, (ctx): TicketText => {
    const { bill, reprint, upiRequestId } = billOptions(ctx);
    const columns = ctx.body.int('columns', { min: 16, max: 200 });
    ctx.body.done();
    const upi = ticketQr(ctx.r, bill, upiRequestId);
    if (reprint) bill.reprintCount += 1;
    record(ctx, bill, { kind: 'bill', place: 'station', printer: null, reprint, upiRequestId: upi ? upiRequestId : null, columns });
    return { text: billText(billView(ctx.r, bill), { columns, duplicate: reprint, upi }) };
  });

  api.post('/api/v1/bills/:id/print-kot', { permission: ['bills.settle', 'orders.create'] }, (ctx) => {
    const bill = findBill(ctx.r, ctx.params.id);
    const printer = requirePrinter(ctx.r, deviceOf(ctx));
    record(ctx, bill, { kind: 'kot', place: 'main', printer });
  });

  api.post('/api/v1/bills/:id/print-kot-text', { permission: ['bills.settle', 'orders.create'] }, (ctx): TicketText => {
    const bill = findBill(ctx.r, ctx.params.id);
    record(ctx, bill, { kind: 'kot', place: 'station', printer: null });
    return { text: kotOf(ctx, bill) };
  });

  /** A reprint the station's page prints itself: counted here, answered with the bill to lay out. */
  api.post('/api/v1/bills/:id/reprint', { permission: 'bills.reprint', approval: true }, (ctx): Bill => {
    const bill = findBill(ctx.r, ctx.params.id);
    if (bill.status === 'void') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is void.`);
    bill.reprintCount += 1;
    record(ctx, bill, { kind: 'bill', place: 'page', printer: null, reprint: true });
    return billView(ctx.r, bill);
  });

  // ---- Test controls ----

  api.get('/dev/print-jobs', { access: 'open' }, (ctx) => ctx.r.printJobs);

  /**
   * {printerName: text|null, scope?: "restaurant"|"device"|"counter", counterName?, deviceId?}:
   * the restaurant's bill printer, or one for a PC or a cash counter (every
   * paired PC unless `deviceId` names one); a null name takes that choice away.
   */
  api.post('/dev/bill-printer', { access: 'open' }, (ctx) => {
    const printerName = ctx.body.optText('printerName');
    const scope = ctx.body.text('scope') || 'restaurant';
    if (!['restaurant', 'device', 'counter'].includes(scope)) ctx.body.invalid('scope', 'One of restaurant, device, counter.');
    const counterName = ctx.body.text('counterName') || 'Main counter';
    const deviceId = ctx.body.optText('deviceId');
    ctx.body.done();
    const devices = deviceId ? [deviceId] : [...services.store.devices.values()].map((d) => d.deviceId);
    const setup = ctx.r.printerSetup;
    if (scope === 'restaurant') ctx.r.billing.billPrinter = printerName;
    else if (scope === 'device') for (const id of devices) printerName ? setup.byDevice.set(id, printerName) : setup.byDevice.delete(id);
    else {
      setup.counters = setup.counters.filter((c) => c.name !== counterName);
      if (printerName) setup.counters.push({ name: counterName, printerName, deviceIds: devices });
    }
    return { restaurant: ctx.r.billing.billPrinter, devices: Object.fromEntries(setup.byDevice), counters: setup.counters };
  });
}
