import type { WhatsAppMessage, WhatsAppStatus } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import { findBill } from '../model/bills.ts';
import { advance, findMessage, whatsappView } from '../model/whatsapp.ts';
import type { Api } from '../rules.ts';

const STATUSES = ['queued', 'sending', 'accepted', 'sent', 'delivered', 'read', 'failed', 'blocked', 'cancelled'] as const;

/** The bill sent to the customer's WhatsApp, and the guest's star rating. */
export function whatsappArea(api: Api): void {
  api.get('/api/v1/whatsapp/status', {}, (ctx): WhatsAppStatus => ({ canSendReceipts: ctx.r.whatsapp.canSendReceipts }));

  api.get('/api/v1/bills/:id/whatsapp', { permission: ['bills.settle', 'bills.reprint'] }, (ctx): WhatsAppMessage[] => {
    const bill = findBill(ctx.r, ctx.params.id);
    return ctx.r.whatsappMessages
      .filter((m) => m.billId === bill.id)
      .map((m) => {
        advance(ctx.r, m);
        return whatsappView(m);
      });
  });

  api.post('/api/v1/bills/:id/whatsapp', { permission: ['bills.settle', 'bills.reprint'] }, (ctx) => {
    const bill = findBill(ctx.r, ctx.params.id);
    const phone = ctx.body.text('phone', { required: true, max: 30 }).trim();
    ctx.body.bool('resend');
    ctx.body.done();
    if (!ctx.r.whatsapp.canSendReceipts) fail(409, 'WHATSAPP_OFF', 'Bills cannot be sent on WhatsApp from this main PC.');
    if (bill.status === 'void') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is void.`);
    ctx.r.whatsappMessages.push({ id: ctx.r.nextId('wa'), billId: bill.id, phone, status: 'queued', errorCode: null, errorText: null, queuedAt: ctx.now, pinned: false });
  });

  api.post('/api/v1/whatsapp/messages/:id/retry', { permission: ['bills.settle', 'bills.reprint'] }, (ctx) => {
    const m = findMessage(ctx.r, ctx.params.id);
    if (m.status !== 'failed') fail(409, 'NOT_FAILED', 'Only a failed message can be tried again.');
    if (m.errorCode === '131050') fail(409, 'RETRY_REFUSED', 'The customer asked WhatsApp to stop messages from the restaurant.');
    Object.assign(m, { status: 'queued', errorCode: null, errorText: null, queuedAt: ctx.now, pinned: false });
  });

  api.post('/api/v1/feedback', { permission: ['bills.settle', 'bills.reprint'] }, (ctx) => {
    const billId = ctx.body.text('billId', { required: true });
    const rating = ctx.body.int('rating', { min: 1, max: 5 });
    const comment = ctx.body.text('comment', { max: 500 });
    ctx.body.done();
    const bill = findBill(ctx.r, billId);
    ctx.r.feedback.push({ id: ctx.r.nextId('fb'), billId: bill.id, rating, comment: comment.trim(), byId: ctx.user.id, at: ctx.now });
  });

  /** Every feedback kept, so a test counts what a press left. */
  api.get('/dev/feedback', { access: 'open' }, (ctx) => ctx.r.feedback);

  /** {status, errorCode?, statusText?}: the messenger's verdict on a message, kept until a retry. */
  api.post('/dev/whatsapp/messages/:id', { access: 'open' }, (ctx) => {
    const m = findMessage(ctx.r, ctx.params.id);
    const status = ctx.body.oneOf('status', STATUSES);
    const errorCode = ctx.body.optText('errorCode');
    const statusText = ctx.body.optText('statusText', { max: 200 });
    ctx.body.done();
    Object.assign(m, { status, errorCode, errorText: statusText, pinned: true });
    return whatsappView(m);
  });

  /** Every message kept, so a test counts what a press queued. */
  api.get('/dev/whatsapp/messages', { access: 'open' }, (ctx) => ctx.r.whatsappMessages);

  /** {canSendReceipts} */
  api.post('/dev/whatsapp', { access: 'open' }, (ctx) => {
    ctx.r.whatsapp.canSendReceipts = ctx.body.bool('canSendReceipts', true);
    ctx.body.done();
    return ctx.r.whatsapp;
  });
}
