// The hands of the trial for the other writes of Cashier Control: each done
// as a person would (navigate, open the dialog, type, press), each press
// kept with what the screen said after it, and the other till's same writes
// through the main PC. What the main PC made of them is judged by rule 7
// (lib/trial/writeRules.ts).

import { randomUUID } from 'node:crypto';
import type { Locator } from 'playwright-core';
import {
  checkoutOf,
  closeDialogs,
  ensureCashier,
  ensureSettler,
  first,
  gone,
  notDone,
  NotOpen,
  openCheckout,
  panel,
  panelFailure,
  plain,
  press,
  say,
  signInPage,
  sleep,
  tab,
  toFloor,
  WAIT,
  type Sign,
  type Tills,
} from './drivers.ts';
import type { DevOrder, DevShift, WriteIntent, WriteShown } from './record.ts';
import { LOWERED_DISH, STAFF, TABLE_DISH, TABLES, WRITE_ORDERS, type Step, type Table, type Who } from './steps.ts';
import { heldNow, writeWord } from './writeRules.ts';

type WriteStep = Extract<Step, { kind: 'write' }>;
type OtherWriteStep = Extract<Step, { kind: 'otherWrite' }>;

/** The manager who approves at this till. */
const APPROVER = { username: 'vikram', pin: '24680' };


const orders = async (t: Tills) => (await t.world.dev('GET', '/dev/orders')) as DevOrder[];
const orderById = async (t: Tills, id: string) => (await orders(t)).find((o) => o.id === id) ?? null;
const tableId = (name: string) => `t-hall-${name.slice(1)}`;

// ---- The intent a press belongs to ----

/** The last intent of this kind still open in its dialog (pressed again), or a new one. */
function intentOf(t: Tills, step: WriteStep, target: string, typed: string | number): WriteIntent {
  const last = [...t.record.writes].reverse().find((w) => w.kind === step.write);
  if (step.again && last && last.target === target && last.typed === typed && last.by === t.who) return last;
  const intent: WriteIntent = { id: t.record.writes.length + 1, kind: step.write, by: t.who!, target, typed, from: t.record.snapshots.length - 1, presses: [] };
  t.record.writes.push(intent);
  return intent;
}

/** The step's fault goes on the main PC right before the press, so a step that never presses injects none. */
async function armed(t: Tills, step: WriteStep): Promise<void> {
  if (step.fault) await t.world.arm(step.fault);
}

/** A press of a write's main button, kept with what the screen said after it. */
async function pressWrite(t: Tills, step: WriteStep, intent: WriteIntent, button: Locator, outcome: () => Promise<{ shown: WriteShown; text: string }>): Promise<WriteShown> {
  await armed(t, step);
  const at = Date.now();
  await press(t, button);
  t.acted = true;
  // While the main PC holds it, the other till makes the same write.
  if (typeof step.meanwhile === 'object') {
    await sleep(300);
    await otherWrite(t, { kind: 'otherWrite', write: 'moveTable', order: step.meanwhile.moves, table: step.meanwhile.to });
  } else if (step.meanwhile) {
    await sleep(300);
    await otherWrite(t, { kind: 'otherWrite', write: step.write, amountMinor: step.amountMinor, table: step.table, same: step.write === 'cashIn' || step.write === 'cashOut' });
  }
  const { shown, text } = await outcome();
  intent.presses.push({ step: t.step, at, shown, text });
  t.notes.push(`${shown}${text ? `: ${text}` : ''}`);
  return shown;
}

/**
 * Waits for what a dialog says after a press: gone or `done` showing is
 * done; an alert or error line is its words, read again until it no longer
 * says the outcome is being checked; the sign-in page ends the step.
 */
async function dialogOutcome(t: Tills, dialog: Locator, done?: Locator, ms = WAIT): Promise<{ shown: WriteShown; text: string }> {
  // The press's own words; a preview's alert (what the switch would do now) is not its outcome.
  const failure = dialog.locator('[role=alert]:not(.switch-alert), .error-text');
  // A button that says the press is on its way ("Switching…") has not ended yet.
  const working = dialog.getByRole('button', { name: /…$/ });
  const until = Date.now() + ms;
  for (;;) {
    const seen = await first([signInPage(t.here), gone(dialog), ...(done ? [done] : []), async () => (await failure.count()) > 0 && (await working.count()) === 0], Math.max(1000, until - Date.now()));
    if (seen === 0) return { shown: 'none', text: 'the session ended' };
    // A session that ends takes the dialog with the whole screen, a moment before the sign-in page comes.
    if (seen === 1 && (await first([signInPage(t.here), t.here.locator('html[data-cashier-control], .kitchen')], WAIT)) !== 1) return { shown: 'none', text: 'the session ended' };
    if (seen === 1 || (done && seen === 2)) return { shown: 'done', text: '' };
    if (seen < 0) return { shown: 'none', text: 'no outcome showed' };
    const text = (await failure.allTextContents().catch(() => [])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
    // "…Checking by sending the same request again…" is on its way to an outcome.
    if (/Checking|being checked|…$/.test(text) && Date.now() < until) {
      await sleep(500);
      continue;
    }
    return { shown: writeWord(text), text };
  }
}

/** The words of a failure, as what the screen said. */
const failed = async (failure: Locator) => {
  const text = await say(failure);
  return { shown: writeWord(text), text };
};

/** What the screen said after a press, by what came first: the sign of it done, or a failure's words. */
async function saidAfter(t: Tills, done: Sign, failure: Locator, doneText: () => Promise<string> = async () => ''): Promise<{ shown: WriteShown; text: string }> {
  const seen = await first([signInPage(t.here), done, failure]);
  if (seen === 1) return { shown: 'done', text: await doneText() };
  if (seen === 2) return failed(failure);
  return { shown: 'none', text: seen === 0 ? 'the session ended' : 'no outcome showed' };
}

/** Fills a manager's approval where the dialog asks for one. */
async function approve(scope: Locator, prefix: string): Promise<void> {
  const approver = scope.locator(`#${prefix}-approver`);
  if ((await approver.count()) === 0) return;
  await approver.fill(APPROVER.username);
  await scope.locator(`#${prefix}-pin`).fill(APPROVER.pin);
}

/** The dialog left open by an earlier press of the same write, if it is up. */
async function openDialog(t: Tills, name: string | RegExp): Promise<Locator | null> {
  const dialog = t.here.getByRole('dialog', { name });
  return (await dialog.count()) > 0 ? dialog.first() : null;
}

// ---- Where the writes are ----

/** An order's screen, found where its type lists it (a table, a takeaway or a delivery box). */
export async function toOrder(t: Tills, orderId: string): Promise<DevOrder> {
  const order = await orderById(t, orderId);
  if (order?.status !== 'open') throw new NotOpen(`order ${orderId} is ${order?.status ?? 'gone'}`);
  const number = panel(t.here).locator('.order-card__number');
  if ((await say(number)) === `#${order.orderNumber}`) {
    await closeDialogs(t);
    return order;
  }
  await toFloor(t);
  if (order.orderType === 'dine_in') {
    await tab(t, 'Dine-in');
    await t.here.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${order.tableName}\\b`) }).click({ timeout: WAIT });
  } else {
    const kind = order.orderType === 'delivery' ? 'Delivery' : 'Takeaway';
    await tab(t, kind);
    const boxes = kind === 'Takeaway' && t.look === 'modern' ? 'PickUp boxes' : `${kind} boxes`;
    await t.here.getByRole('group', { name: boxes }).getByRole('button', { name: new RegExp(`#${order.orderNumber}\\b`) }).click({ timeout: WAIT });
  }
  if ((await first([number.filter({ hasText: `#${order.orderNumber}` }), signInPage(t.here)])) !== 0) throw new NotOpen(`order #${order.orderNumber} did not open`);
  return order;
}

/** The order panel shows its dishes (the Modern look keeps its Billing tab else). */
async function dishesShown(t: Tills): Promise<void> {
  if (t.look !== 'modern') return;
  const dishes = panel(t.here).getByRole('tablist', { name: 'Order panel' }).getByRole('tab', { name: 'Order/KOT' });
  if ((await dishes.count()) > 0 && (await dishes.getAttribute('aria-selected')) !== 'true') await dishes.click({ timeout: WAIT });
}

/** The shift bar: in the frame (Classic) or in the Operations pop-up (Modern); opens the shift first when none is open. */
async function shiftBar(t: Tills): Promise<Locator> {
  await closeDialogs(t);
  const bar = t.here.getByRole('group', { name: 'Shift' });
  if (t.look === 'modern' && (await bar.count()) === 0) {
    await t.here.getByRole('button', { name: /^Operations · / }).click({ timeout: WAIT });
  }
  await bar.first().waitFor({ timeout: WAIT });
  const open = bar.getByRole('button', { name: 'Open shift' });
  if ((await open.count()) > 0) {
    await press(t, open);
    const dialog = t.here.getByRole('dialog', { name: 'Open shift' });
    await dialog.getByLabel(/Opening cash/).fill('0');
    await press(t, dialog.getByRole('button', { name: 'Open shift' }));
    await dialog.waitFor({ state: 'detached', timeout: WAIT });
    t.notes.push('opened a shift');
    if (t.look === 'modern' && (await bar.count()) === 0) await t.here.getByRole('button', { name: /^Operations · / }).click({ timeout: WAIT });
  }
  return bar.first();
}

/** The shift open now for a member of staff at the main PC. */
async function openShiftOf(t: Tills, who: Who): Promise<DevShift | null> {
  const shifts = (await t.world.dev('GET', '/dev/shifts')) as DevShift[];
  return shifts.find((s) => s.staffId === STAFF[who].id && s.closedAt === null) ?? null;
}

/** A bill's view from the bills list: searched by its number, opened from its row. */
export async function billView(t: Tills, invoiceNumber: string): Promise<Locator> {
  await toFloor(t);
  if (t.look === 'modern') await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Bills', exact: true }).click({ timeout: WAIT });
  else await t.here.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Bills/ }).click({ timeout: WAIT });
  const list = t.here.getByRole('region', { name: 'Bills' });
  await list.getByRole('searchbox', { name: 'Search bills' }).fill(invoiceNumber, { timeout: WAIT });
  const row = list.locator('tr', { hasText: invoiceNumber }).first();
  await row.click({ timeout: WAIT });
  if (t.look === 'modern') await list.getByRole('button', { name: 'View the bill' }).click({ timeout: WAIT });
  const view = t.here.locator('.dialog.bill-view');
  await view.waitFor({ timeout: WAIT });
  return view;
}

// ---- The writes at this till ----

export async function write(t: Tills, step: WriteStep): Promise<void> {
  if (step.again) {
    // Pressed again only after a press that did not end as done.
    const last = [...t.record.writes].reverse().find((w) => w.kind === step.write);
    if (!last || last.presses.at(-1)?.shown === 'done') return void t.notes.push('the last press was done: nothing to press again');
  }
  switch (step.write) {
    case 'switchType':
      return switchType(t, step);
    case 'moveTable':
      return moveTable(t, step);
    case 'refund':
      return refund(t, step);
    case 'cashIn':
    case 'cashOut':
      return cashMove(t, step);
    case 'closeShift':
      return closeShift(t, step);
    case 'printKot':
    case 'printBill':
      return print(t, step);
    case 'lineQty':
      return lineQty(t, step);
    case 'voidLine':
      return voidLine(t, step);
    case 'discount':
      return discount(t, step);
    case 'voidBill':
      return voidBill(t, step);
    case 'merge':
    case 'unmerge':
      return mergeOrNot(t, step);
    case 'tableDish':
      return tableDish(t, step);
  }
}

async function switchType(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  let dialog = step.again ? await openDialog(t, /^Switch order #\d+ to / ) : null;
  if (!dialog) {
    const order = await toOrder(t, WRITE_ORDERS.switchType);
    const open = t.here.getByRole('button', { name: 'Switch Order Type' });
    if ((await first([open], 10_000)) < 0) return void t.notes.push('no Switch Order Type');
    await press(t, open.first());
    dialog = t.here.getByRole('dialog', { name: new RegExp(`^Switch order #${order.orderNumber} to `) });
    await dialog.waitFor({ timeout: WAIT });
    if ((await dialog.getByLabel('Delivery address').count()) > 0) {
      await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');
      const phone = dialog.getByLabel('Contact number');
      if (!(await phone.inputValue())) await phone.fill('9876500099');
      if ((await dialog.getByLabel('Delivery charge').count()) > 0) await dialog.getByLabel('Delivery charge').fill('40');
    }
    await approve(dialog, 'switch-approval');
    await approve(dialog, 'switch-fee-approval');
  } else t.notes.push('the dialog was still open');
  const title = (await dialog.getAttribute('aria-label')) ?? (await say(dialog.locator('h2').first()));
  const typed = /to Delivery/.test(title) ? 'delivery' : 'takeaway';
  const button = dialog.getByRole('button', { name: /^Switch to / });
  // The preview comes a moment after the inputs; a press waits for it.
  if ((await first([async () => !(await button.isDisabled())], 10_000)) < 0) return void t.notes.push(`"Switch to …" is not offered: ${await say(dialog.locator('[role=alert]'))}`);
  const intent = intentOf(t, step, WRITE_ORDERS.switchType, typed);
  await pressWrite(t, step, intent, button, () => dialogOutcome(t, dialog!));
}

async function moveTable(t: Tills, step: WriteStep): Promise<void> {
  await ensureCashier(t);
  const to = step.table!;
  let dialog = step.again ? await openDialog(t, /^Change table · order #/) : null;
  if (!dialog) {
    await toOrder(t, WRITE_ORDERS.moveTable);
    const change = panel(t.here).getByRole('button', { name: 'Change table' });
    if ((await change.count()) === 0 || (await change.first().isDisabled())) return void t.notes.push('no Change table');
    await press(t, change.first());
    dialog = t.here.getByRole('dialog', { name: /^Change table · order #/ });
    await dialog.waitFor({ timeout: WAIT });
  }
  const target = dialog.getByRole('button', { name: new RegExp(`^${to}\\b`) });
  if ((await first([target], 5000)) < 0) {
    t.notes.push(`${to} is not offered`);
    return closeDialogs(t);
  }
  const intent = intentOf(t, step, WRITE_ORDERS.moveTable, to);
  await pressWrite(t, step, intent, target.first(), () => dialogOutcome(t, dialog!));
}

async function refund(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  const bill = ((await t.world.dev('GET', '/dev/bills')) as { id: string; orderId: string; invoiceNumber: string }[]).find((b) => b.orderId === WRITE_ORDERS.refund)!;
  const amount = step.amountMinor ?? 2000;
  const intent0 = [...t.record.writes].reverse().find((w) => w.kind === 'refund');
  let dialog = step.again ? await openDialog(t, `Refund ${bill.invoiceNumber}`) : null;
  if (dialog && intent0 && (await heldAfter(t, intent0))) {
    // "Press again only if yours is not there": a look at the bill shows it is.
    t.notes.push('the refund is there: closed the dialog');
    return closeDialogs(t);
  }
  if (!dialog) {
    const view = await billView(t, bill.invoiceNumber);
    const open = view.getByRole('button', { name: 'Refund' });
    if ((await first([open], 10_000)) < 0) return void t.notes.push('no Refund offered');
    await press(t, open);
    dialog = t.here.getByRole('dialog', { name: `Refund ${bill.invoiceNumber}` });
    await dialog.getByLabel('Amount').fill(plain(amount), { timeout: WAIT });
    await dialog.getByLabel('Refund by').selectOption({ label: 'Cash' });
    await dialog.getByLabel('Reason').fill(`Overcharged, step ${t.step + 1}`);
    await approve(dialog, 'refund');
  }
  const intent = intentOf(t, step, bill.id, amount);
  await pressWrite(t, step, intent, dialog.getByRole('button', { name: /^Refund( again)?$/ }), () => dialogOutcome(t, dialog!));
}

/** The bill the checkout shows, by its id at the main PC. */
async function checkoutBill(t: Tills): Promise<string> {
  const invoice = /(\S+\/\S+)$/.exec((await checkoutOf(t.here).getAttribute('aria-label')) ?? '')?.[1];
  return ((await t.world.dev('GET', '/dev/bills')) as { id: string; invoiceNumber: string }[]).find((b) => b.invoiceNumber === invoice)?.id ?? '';
}

/** Whether the main PC holds an intent's effect now (a person looks before pressing again). */
async function heldAfter(t: Tills, intent: WriteIntent): Promise<boolean> {
  const now = await t.world.snapshot(t.step);
  return heldNow(t.record, intent, now) > 0;
}

async function cashMove(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  const title = step.write === 'cashIn' ? 'Cash in' : 'Cash out';
  const amount = step.amountMinor ?? 10000;
  const last = [...t.record.writes].reverse().find((w) => w.kind === step.write);
  let dialog = step.again ? await openDialog(t, title) : null;
  if (dialog && last && (await heldAfter(t, last))) {
    t.notes.push('the cash move is there: closed the dialog');
    return closeDialogs(t);
  }
  let reason = step.again && last ? String(last.typed) : `Drawer, step ${t.step + 1}`;
  if (!dialog) {
    const bar = await shiftBar(t);
    await press(t, bar.getByRole('button', { name: title }));
    dialog = t.here.getByRole('dialog', { name: title });
    await dialog.getByLabel(/^Amount/).fill(plain(amount), { timeout: WAIT });
    if (!step.again) reason = `Drawer, step ${t.step + 1}`;
    await dialog.getByLabel(/^Reason/).fill(reason);
  }
  const shift = await openShiftOf(t, t.who!);
  const intent = intentOf(t, step, shift?.id ?? '', reason);
  await pressWrite(t, step, intent, dialog.getByRole('button', { name: /^Record( again)?$/ }), () => dialogOutcome(t, dialog!));
}

async function closeShift(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  const counted = step.amountMinor ?? 0;
  let dialog = step.again ? await openDialog(t, 'Close shift') : null;
  if (!dialog) {
    const bar = await shiftBar(t);
    await press(t, bar.getByRole('button', { name: 'Close shift' }));
    dialog = t.here.getByRole('dialog', { name: 'Close shift' });
    await dialog.getByLabel(/Cash counted in the drawer/).fill(plain(counted), { timeout: WAIT });
  }
  const shift = await openShiftOf(t, t.who!);
  const intent = intentOf(t, step, shift?.id ?? [...t.record.writes].reverse().find((w) => w.kind === 'closeShift')?.target ?? '', counted);
  const closed = t.here.getByRole('dialog', { name: 'Shift closed' });
  await pressWrite(t, step, intent, dialog.getByRole('button', { name: 'Close shift' }), async () => {
    const end = await dialogOutcome(t, dialog!, closed);
    // Closed, "already closed elsewhere": the screen says this press did not close it.
    const elsewhere = end.shown === 'done' ? await say(closed.getByText(/closed elsewhere/)) : '';
    return elsewhere ? { shown: writeWord(elsewhere), text: elsewhere } : end;
  });
  if ((await closed.count()) > 0) await closed.getByRole('button', { name: 'Done' }).click({ timeout: WAIT }).catch(() => undefined);
}

async function print(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  const table = step.table as Table;
  const name = step.write === 'printKot' ? 'Print KOT' : 'Print bill';
  const box = checkoutOf(t.here);
  const last = [...t.record.writes].reverse().find((w) => w.kind === step.write);
  if (step.again && last && last.presses.at(-1)?.shown === 'mayHave' && (await heldAfter(t, last))) {
    // Told it may have printed: the printer shows it did.
    return void t.notes.push('the printer has it: not pressed again');
  }
  if ((await openCheckout(t, table)) !== 'paying') return;
  const billId = await checkoutBill(t);
  const button = box.getByRole('button', { name });
  if ((await first([button], 10_000)) < 0) return void t.notes.push(`no ${name}`);
  const intent = intentOf(t, step, billId, step.write);
  const note = box.locator('.checkout__note');
  const error = box.locator('.checkout__error');
  await pressWrite(t, step, intent, button.first(), () => saidAfter(t, note, error, () => say(note)));
}

async function lineQty(t: Tills, step: WriteStep): Promise<void> {
  await ensureCashier(t);
  const wanted = step.quantity ?? 2;
  const name = `Change ${LOWERED_DISH}`;
  let dialog = step.again ? await openDialog(t, name) : null;
  if (!dialog) {
    await toOrder(t, WRITE_ORDERS.lineQty);
    await dishesShown(t);
    const open = panel(t.here).getByRole('button', { name });
    if ((await first([open], 10_000)) < 0) return void t.notes.push(`no ${name}`);
    await press(t, open.first());
    dialog = t.here.getByRole('dialog', { name });
    await dialog.getByLabel('Quantity', { exact: true }).waitFor({ timeout: WAIT });
  }
  // What it starts from is what the dialog offers; the person types the quantity they want.
  const start = await dialog.getByLabel('Quantity', { exact: true }).inputValue();
  await dialog.getByLabel('Quantity', { exact: true }).fill(String(wanted));
  const submit = dialog.locator('form.change-form button[type=submit]');
  if ((await first([async () => !(await submit.isDisabled()) && /Ask the kitchen|Cancel \d|Take \d/.test((await submit.textContent()) ?? '')], 8000)) < 0) {
    t.notes.push(`no change offered from ${start} to ${wanted}: "${await say(submit)}"`);
    return closeDialogs(t);
  }
  if (start !== String(wanted)) t.notes.push(`the dialog started from ${start}`);
  const intent = intentOf(t, step, WRITE_ORDERS.lineQty, wanted);
  const waiting = dialog.locator('.kitchen-wait');
  const before = await waiting.count();
  await pressWrite(t, step, intent, submit, async () => {
    const failure = dialog!.getByRole('alert');
    // Held, with the dish's history after it unread: told as held.
    const held = dialog!.getByRole('status').filter({ hasText: 'The main PC holds the change' });
    for (const until = Date.now() + WAIT; Date.now() < until; ) {
      // A new request waiting for the kitchen is this press's only once the press has ended (its Take back offered) with nothing failed:
      // while it is on its way, the row may be another till's same change.
      const asked = async () => (await waiting.count()) > before && (await failure.count()) === 0 && !(await waiting.last().getByRole('button', { name: 'Take back' }).isDisabled());
      const seen = await first([signInPage(t.here), asked, held, failure], until - Date.now());
      if (seen === 0) return { shown: 'none', text: 'the session ended' };
      if (seen === 1) return { shown: 'done', text: '' };
      if (seen === 2) return { shown: 'done', text: await say(held) };
      if (seen < 0) break;
      const text = await say(failure);
      if (!/Checking/.test(text)) return { shown: writeWord(text), text };
      await sleep(500);
    }
    return { shown: 'none', text: 'no outcome showed' };
  });
  // Done or not, the person closes the dialog once it has said so.
  if (intent.presses.at(-1)?.shown === 'done') await closeDialogs(t);
}

async function voidLine(t: Tills, step: WriteStep): Promise<void> {
  await ensureCashier(t);
  const order = await toOrder(t, WRITE_ORDERS.voidLine);
  const heldLine = order.lines.find((l) => l.held && l.status !== 'cancelled');
  if (!heldLine) return void t.notes.push('no held dish');
  await dishesShown(t);
  const name = `Change ${heldLine.itemName}`;
  const open = panel(t.here).getByRole('button', { name });
  if ((await first([open], 10_000)) < 0) return void t.notes.push(`no ${name}`);
  await press(t, open.first());
  const dialog = t.here.getByRole('dialog', { name });
  const cancel = dialog.getByRole('button', { name: 'Cancel Held' });
  if ((await first([cancel], 10_000)) < 0) {
    t.notes.push('no Cancel Held');
    return closeDialogs(t);
  }
  const intent = intentOf(t, step, order.id, heldLine.id);
  await pressWrite(t, step, intent, cancel, () => saidAfter(t, gone(cancel), dialog.getByRole('alert')));
  await closeDialogs(t);
}

async function discount(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  if ((await openCheckout(t, step.table as Table)) !== 'paying') return;
  const box = checkoutOf(t.here);
  const form = box.getByRole('form', { name: 'Discount and service charge' });
  if ((await first([form], 8000)) < 0) return void t.notes.push('no discount offered (something is paid)');
  const billId = await checkoutBill(t);
  if (!step.again || (await form.getByLabel('Discount (%)').count()) === 0) {
    await form.getByRole('radio', { name: /Discount %/ }).click({ timeout: WAIT });
    await form.getByLabel('Discount (%)').fill(String(step.amountMinor ?? 5));
    await form.getByLabel('Reason (optional)').fill('Regular guest');
  }
  await approve(form, 'discount');
  const apply = form.locator('button[type=submit]');
  if ((await first([async () => !(await apply.isDisabled())], 5000)) < 0) return void t.notes.push('no discount to apply');
  const intent = intentOf(t, step, billId, step.amountMinor ?? 5);
  const doneNote = form.locator('.discount-form__done');
  await pressWrite(t, step, intent, apply, () => saidAfter(t, doneNote, form.locator('.error-text, [role=alert]'), () => say(doneNote)));
}

async function voidBill(t: Tills, step: WriteStep): Promise<void> {
  await ensureSettler(t);
  let dialog = step.again ? await openDialog(t, /^Void bill /) : null;
  if (!dialog) {
    if ((await openCheckout(t, step.table as Table)) !== 'paying') return;
    const open = checkoutOf(t.here).getByRole('button', { name: 'Void bill' });
    if ((await first([open], 8000)) < 0) return void t.notes.push('no Void bill');
    await press(t, open.first());
    dialog = t.here.getByRole('dialog', { name: /^Void bill / });
    await dialog.getByLabel(/^Reason/).fill('Guest changed the order', { timeout: WAIT });
    await approve(dialog, 'void');
  }
  const invoice = /^Void bill (\S+)$/.exec((await dialog.getAttribute('aria-label')) ?? '')?.[1];
  const billId = ((await t.world.dev('GET', '/dev/bills')) as { id: string; invoiceNumber: string }[]).find((b) => b.invoiceNumber === invoice)?.id ?? '';
  const intent = intentOf(t, step, billId, 'void');
  await pressWrite(t, step, intent, dialog.getByRole('button', { name: 'Void bill' }), () => dialogOutcome(t, dialog!));
}

async function mergeOrNot(t: Tills, step: WriteStep): Promise<void> {
  await ensureCashier(t);
  await toOrder(t, TABLES.T2);
  const intent = () => intentOf(t, step, TABLES.T2, step.write);
  if (step.write === 'merge') {
    let dialog = step.again ? await openDialog(t, 'Merge Tables') : null;
    if (!dialog) {
      const open = t.here.getByRole('button', { name: 'Merge Table' });
      if ((await first([open], 8000)) < 0) return void t.notes.push('no Merge Table (merged already)');
      await press(t, open.first());
      dialog = t.here.getByRole('dialog', { name: 'Merge Tables' });
      const tick = dialog.getByRole('checkbox', { name: 'Select T9' });
      if ((await first([tick], 10_000)) < 0) {
        t.notes.push('T9 is not offered');
        return closeDialogs(t);
      }
      await tick.check();
    }
    await pressWrite(t, step, intent(), dialog.getByRole('button', { name: 'Merge tables' }), () => dialogOutcome(t, dialog!));
    return;
  }
  const button = t.here.getByRole('button', { name: 'Unmerge' });
  if ((await first([button], 8000)) < 0 || (await button.first().isDisabled())) return void t.notes.push('no Unmerge offered');
  await pressWrite(t, step, intent(), button.first(), async () => {
    const end = await saidAfter(t, t.here.getByRole('button', { name: 'Merge Table' }), panelFailure(t.here));
    // Unmerged: the panel's failure line, if any is left, is what the screen still says.
    return end.shown === 'done' && (await panelFailure(t.here).count()) > 0 ? failed(panelFailure(t.here)) : end;
  });
}

async function tableDish(t: Tills, step: WriteStep): Promise<void> {
  await ensureCashier(t);
  const table = step.table!;
  await toFloor(t);
  await tab(t, 'Dine-in');
  const intent = intentOf(t, { ...step, again: false }, table, TABLE_DISH);
  const number = panel(t.here).locator('.order-card__number');
  const title = panel(t.here).locator('.order-card__title');
  const said = async () => `the panel says ${await say(title)} ${await say(number)}`.trim();
  // The tap opens the table: a free one makes its order then, and the step's fault hits that.
  await armed(t, step);
  const tapped = Date.now();
  await t.here.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${table}\\b`) }).click({ timeout: WAIT });
  t.acted = true;
  // A tap whose order could not be made (or not known to be) says so over the floor in the Classic look.
  const tapFailure = t.here.locator('.panel-error, .modern__toast--error, .classic__error');
  // A table booked soon opens its booking and sends nothing.
  const reserved = t.here.getByRole('dialog', { name: `${table} is reserved` });
  let opened = await first([number, tapFailure, signInPage(t.here), reserved]);
  if (opened === 3) {
    await closeDialogs(t);
    return notDone(t, `the tap: "${table} is reserved", nothing sent`);
  }
  // "…Checking by sending the same request again…" is on its way to an outcome.
  for (const until = Date.now() + WAIT; opened === 1 && /Checking|…$/.test(await say(tapFailure)) && Date.now() < until; ) {
    await sleep(500);
    opened = await first([number, tapFailure, signInPage(t.here)]);
  }
  if (opened !== 0 || (await tapFailure.count()) > 0) {
    const text = opened < 0 ? 'no order showed' : await say(tapFailure);
    intent.presses.push({ step: t.step, at: tapped, shown: opened === 2 ? 'none' : writeWord(text), text });
    return void t.notes.push(`the tap: ${text}`);
  }
  await dishesShown(t);
  const dish = t.here.getByTitle(TABLE_DISH, { exact: true });
  const rows = panel(t.here).locator('.dish-row', { hasText: TABLE_DISH });
  const before = await rows.count();
  const at = Date.now();
  await press(t, dish.first());
  const seen = await first([signInPage(t.here), async () => (await rows.count()) > before || (await rows.locator('.dish-row__qty').allTextContents()).some((q) => Number(q) > 1), panelFailure(t.here)]);
  const text = seen === 2 ? await say(panelFailure(t.here)) : await said();
  const shown: WriteShown = seen === 1 && (await panelFailure(t.here).count()) === 0 ? 'done' : seen === 2 ? writeWord(text) : 'none';
  intent.presses.push({ step: t.step, at, shown, text });
  t.notes.push(`${shown}: ${text}`);
}

// ---- The other till's same writes ----

export async function otherWrite(t: Tills, step: OtherWriteStep): Promise<void> {
  const who: Who = step.same && t.who ? t.who : t.who === 'vikram' ? 'anita' : 'vikram';
  const api = await t.world.api(who);
  // Refused by the main PC, the other till's write made nothing: not done.
  const done = (target: string, typed: string | number, reply: { status: number; body: any }) => {
    const ok = reply.status < 300;
    t.record.otherWrites.push({ kind: step.write, step: t.step, at: Date.now(), target, typed, by: who, ok });
    if (!ok) return notDone(t, `${who}: refused: ${reply.body?.error?.message ?? reply.status}`);
    t.acted = true;
    t.notes.push(`${who}: done`);
  };
  const orderNow = async (id: string) => (await api.get(`/api/v1/orders/${id}`)).body;
  switch (step.write) {
    case 'switchType': {
      const order = await orderNow(WRITE_ORDERS.switchType);
      const toType = order.orderType === 'delivery' ? 'takeaway' : 'delivery';
      const body: Record<string, unknown> = { requestId: randomUUID(), expectedVersion: order.version, toType, reason: 'Customer called' };
      if (toType === 'delivery') Object.assign(body, { deliveryAddress: '7 Hosur Road', customerPhone: order.customerPhone || '9876500098', customerName: order.customerName ?? '', deliveryFeeMinor: 4000 });
      let reply = await api.post(`/api/v1/orders/${order.id}/switch-type`, body);
      if (reply.status === 400 && reply.body?.error?.fields?.deliveryFeeMinor) {
        delete body.deliveryFeeMinor;
        reply = await api.post(`/api/v1/orders/${order.id}/switch-type`, { ...body, requestId: randomUUID() });
      }
      return done(order.id, toType, reply);
    }
    case 'moveTable': {
      const from = step.order ? await orderById(t, TABLES[step.order]) : step.from ? (await orders(t)).find((o) => o.status === 'open' && o.tableName === step.from) : await orderById(t, WRITE_ORDERS.moveTable);
      if (!from || from.status !== 'open') return void t.notes.push(`no open order on ${step.order ?? step.from ?? 'T5'}`);
      const order = await orderNow(from.id);
      return done(from.id, step.table!, await api.post(`/api/v1/orders/${from.id}/move`, { expectedVersion: order.version, tableId: tableId(step.table!) }));
    }
    case 'refund': {
      const bill = ((await t.world.dev('GET', '/dev/bills')) as { id: string; orderId: string }[]).find((b) => b.orderId === WRITE_ORDERS.refund)!;
      const amount = step.amountMinor ?? 2000;
      return done(bill.id, amount, await api.post(`/api/v1/bills/${bill.id}/refund`, { methodId: 'pm-cash', amountMinor: amount, reason: 'Overcharged' }));
    }
    case 'cashIn':
    case 'cashOut': {
      const shift = await openShiftOf(t, who);
      if (!shift) return void t.notes.push(`${who} has no shift open`);
      const last = [...t.record.writes].reverse().find((w) => w.kind === step.write);
      const reason = last && step.same ? String(last.typed) : 'Change from bank';
      return done(shift.id, reason, await api.post(`/api/v1/shifts/${shift.id}/cash`, { kind: step.write === 'cashIn' ? 'in' : 'out', amountMinor: step.amountMinor ?? 10000, reason }));
    }
    case 'lineQty': {
      const order = await orderNow(WRITE_ORDERS.lineQty);
      const line = (order.items as { id: string; itemName: string; quantity: number; status: string }[]).find((l) => l.itemName === LOWERED_DISH && l.status !== 'cancelled');
      if (!line) return void t.notes.push(`no ${LOWERED_DISH}`);
      const history = (await api.get(`/api/v1/orders/${order.id}/items/${line.id}/history`)).body;
      const wanted = Math.max(0, history.current - 1);
      return done(order.id, wanted, await api.post(`/api/v1/orders/${order.id}/items/${line.id}/change`, { requestId: randomUUID(), expectedVersion: order.version, quantity: wanted, seen: history.stages }));
    }
    case 'unmerge':
      return done(TABLES.T2, 'unmerge', await api.post(`/api/v1/orders/${TABLES.T2}/unmerge-tables`, {}));
    case 'merge':
      return done(TABLES.T2, 'merge', await api.post('/api/v1/orders/merge-tables', { orderIds: [TABLES.T2, TABLES.T9] }));
    default:
      t.notes.push(`the other till does not ${step.write}`);
  }
}
