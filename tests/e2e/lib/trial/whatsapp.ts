// The trial's hands for "Bill on WhatsApp": the table's checkout opened,
// WhatsApp, the customer's number typed, "Send bill" pressed (once more after
// a plain failure, as a cashier would; never after being told it may have
// gone); `meanwhile` (while the main PC holds the press) the other till sends
// the same bill to the same number through its own relay. What the dialog
// said is judged by rule 7 against the bill's messages at the main PC
// (writeRules.ts, whatsAppRule).

import { checkoutOf, closeCheckout, ensureSettler, first, notDone, openCheckout, press, signInPage, sleep, WAIT, type Tills } from './drivers.ts';
import type { Locator } from 'playwright-core';
import type { WhatsAppSend } from './record.ts';
import { ROUTES, type Step } from './steps.ts';
import { writeWord } from './writeRules.ts';

export const WHATSAPP_PHONE = '98765 43210';

const digits = (phone: string) => phone.replace(/\D/g, '').slice(-10);

/** The ids of the bill's messages to the number that the main PC holds now. */
async function messagesTo(t: Tills, billId: string, phone: string): Promise<string[]> {
  const all = (await t.world.dev('GET', '/dev/whatsapp/messages')) as { id: string; billId: string; phone: string }[];
  return all.filter((m) => m.billId === billId && digits(m.phone) === digits(phone)).map((m) => m.id);
}

export async function whatsAppStep(t: Tills, step: Extract<Step, { kind: 'whatsApp' }>): Promise<void> {
  await ensureSettler(t);
  // Bills go out on WhatsApp from this main PC; the checkout reads that when it opens.
  await t.world.dev('POST', '/dev/whatsapp', { canSendReceipts: true });
  const box = checkoutOf(t.here);
  const button = box.getByRole('button', { name: 'WhatsApp', exact: true });
  for (let tries = 0; ; tries += 1) {
    if ((await openCheckout(t, step.table)) !== 'paying') return notDone(t, `the checkout of ${step.table} is not open for payment`);
    if ((await first([button], 5000)) === 0) break;
    if ((await box.locator('.pay-form--shift').count()) > 0) return notDone(t, 'no shift open: the checkout asks for one first');
    if (tries > 0) return notDone(t, 'the checkout offers no WhatsApp');
    await closeCheckout(t);
  }
  const title = (await box.getAttribute('aria-label')) ?? '';
  const bills = (await t.world.dev('GET', '/dev/bills')) as { id: string; invoiceNumber: string }[];
  const bill = bills.find((b) => title.endsWith(b.invoiceNumber));
  if (!bill) return notDone(t, `no bill for "${title}"`);
  await press(t, button);
  const dialog = t.here.getByRole('dialog', { name: 'Send the bill on WhatsApp' });
  await dialog.getByLabel("Customer's WhatsApp number").fill(WHATSAPP_PHONE, { timeout: WAIT });
  const record: WhatsAppSend = { step: t.step, invoiceNumber: bill.invoiceNumber, phone: WHATSAPP_PHONE, presses: [], other: null };
  (t.record.whatsApps ??= []).push(record);
  const send = dialog.getByRole('button', { name: 'Send bill' });
  const words = dialog.locator('[role=alert], .error-text');
  for (let n = 0; n < 2; n += 1) {
    const before = await messagesTo(t, bill.id, WHATSAPP_PHONE);
    // Its fault for this station's requests alone, right before the press: the other till's message never meets it.
    if (n === 0 && step.fault && !step.retry) await t.world.arm(step.fault, 'here');
    const pressed = Date.now();
    await press(t, send);
    t.acted = true;
    if (n === 0 && step.meanwhile && !step.retry) {
      // Once the press is held at the main PC, the other till sends the bill to the same number.
      const [method, path] = ROUTES.whatsApp;
      const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { method: string; path: string }[]).some((f) => f.method === method && f.path === path);
      if ((await first([reached], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
      const was = await messagesTo(t, bill.id, WHATSAPP_PHONE);
      const there = await t.world.api('vikram', 'there');
      const reply = await there.post(`/api/v1/bills/${encodeURIComponent(bill.id)}/whatsapp`, { phone: WHATSAPP_PHONE, resend: false });
      const ids = (await messagesTo(t, bill.id, WHATSAPP_PHONE)).filter((id) => !was.includes(id));
      record.other = { ids, said: reply.status < 300 ? 'sent' : `refused: ${reply.status}` };
      t.notes.push(`vikram sends it to the same number at the other till: ${record.other.said}`);
    }
    if (step.fault?.kind === 'held' && n === 0 && !step.retry) await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 2000 - Date.now()));
    else await sleep(1500);
    // The press has ended when "Send bill" can be pressed again.
    const text = await saidAfter(t, send, words);
    const after = await messagesTo(t, bill.id, WHATSAPP_PHONE);
    record.presses.push({ text, before, after });
    t.notes.push(`${text === null ? 'the session ended' : text ? `the dialog says: ${text}` : 'sent, nothing said'}; ${after.length - before.length} new message(s) to the number`);
    // Pressed again only after a plain failure: told it may have gone, the cashier looks at the list instead.
    if (!text || writeWord(text) !== 'failed') break;
  }
  const sent = record.presses.at(-1);
  const mine = sent?.text === '' ? sent.after.filter((id) => !sent.before.includes(id)) : [];
  if (step.retry && mine.length === 1) await retry(t, step, record, mine[0], dialog);
  await closeCheckout(t).catch(() => undefined);
}

/** What the dialog says once its press has ended ("Send bill" can be pressed again); null: the session ended under it. */
async function saidAfter(t: Tills, send: Locator, words: Locator): Promise<string | null> {
  const outcome = await first([signInPage(t.here), async () => await send.isEnabled()], WAIT);
  await sleep(500);
  if (outcome === 0) return null;
  return (await words.allTextContents().catch(() => [] as string[])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
}

const statusOf = async (t: Tills, id: string) => (((await t.world.dev('GET', '/dev/whatsapp/messages')) as { id: string; status: string }[]).find((m) => m.id === id)?.status ?? 'gone');

/** WhatsApp could not deliver the message; "Try again" on it, its fault on the retry; the other till tries it again meanwhile. */
async function retry(t: Tills, step: Extract<Step, { kind: 'whatsApp' }>, record: WhatsAppSend, id: string, dialog: Locator): Promise<void> {
  await t.world.dev('POST', `/dev/whatsapp/messages/${encodeURIComponent(id)}`, { status: 'failed', errorCode: '131026', statusText: 'WhatsApp could not deliver it.' });
  // The dialog's list reads the messages every few seconds.
  const again = dialog.getByRole('list', { name: 'Messages for this bill' }).getByRole('button', { name: 'Try again' });
  if ((await first([again], 15_000)) < 0) return notDone(t, 'no Try again on the undelivered message');
  const done: NonNullable<WhatsAppSend['retry']> = { id, text: '', status: 'failed', other: null };
  record.retry = done;
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await press(t, again.first());
  if (step.meanwhile) {
    const [method, path] = ROUTES.whatsAppRetry;
    const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { method: string; path: string }[]).some((f) => f.method === method && f.path === path);
    if ((await first([reached], 15_000)) < 0) t.notes.push('the retry did not reach the main PC in 15 s');
    const there = await t.world.api('vikram', 'there');
    const reply = await there.post(`/api/v1/whatsapp/messages/${encodeURIComponent(id)}/retry`, {});
    done.other = reply.status < 300 ? 'tried again' : `refused: ${reply.status}`;
    t.notes.push(`vikram tries it again at the other till: ${done.other}`);
  }
  await sleep(step.fault?.kind === 'held' ? Math.max(0, pressed + (step.fault.holdMs ?? 0) + 2000 - Date.now()) : 1500);
  done.text = await saidAfter(t, dialog.getByRole('button', { name: 'Send bill' }), dialog.locator('[role=alert], .error-text'));
  done.status = await statusOf(t, id);
  t.notes.push(`Try again: ${done.text === null ? 'the session ended' : done.text ? `the dialog says: ${done.text}` : 'nothing said'}; the message is ${done.status}`);
}
