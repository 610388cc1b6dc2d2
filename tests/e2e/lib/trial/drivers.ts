// The hands of the trial: each step done as the people at the tills would do
// it, through the screens of this station (Cashier Control, classic look) and
// of the second station (the order screen of its harness), and through the
// main PC as another till or the customer display would speak to it. The
// drivers read what the screen offers rather than assume one road: a step
// whose screen is not as expected does what a person would (signs in first,
// presses again, closes what is in the way) and says so in its notes.

import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { afterPageTimers } from '../browser.ts';
import { openHarness, signIn, type Station } from '../station.ts';
import { money, type Intent, type Press, type StationName, type TrialRecord } from './record.ts';
import { staleHere, toldOf } from './rules.ts';
import { look } from './screens.ts';
import { STAFF, TABLES, type Decision, type Look, type PayMethod, type Step, type Table, type Who } from './steps.ts';
import type { World } from './world.ts';
import { billView, otherWrite, write } from './writes.ts';
import { appAccept } from './apps.ts';
import { openShiftStep } from './shifts.ts';
import { riderCash } from './riders.ts';
import { seatBooking, shareTableStep } from './seating.ts';
import { kitchenStep } from './kitchen.ts';
import { billedWhileTakenBack } from './mergedBills.ts';
import { addWaiting, saveCustomer } from './newRecords.ts';
import { whatsAppStep } from './whatsapp.ts';

/** How long a step waits for what a screen does after a press (every core may be busy). */
export const WAIT = 30_000;
/** The page drops a second press of the same button within 700 ms (its clock may lag on a busy machine). */
const DOUBLE_PRESS_MS = 1000;

export const ORDER_NUMBERS: Record<Table, number> = { T7: 1007, G3: 1008, G6: 1009, D1: 1012, T2: 1004, T9: 1006 };
const METHOD_NAMES: Record<'cash' | 'card' | 'credit', string> = { cash: 'Cash', card: 'Card', credit: 'Customer credit' };

/** Why Pay and Show UPI QR are held while the station cannot read its record of money owed. */
const UNREADABLE_HELD = /^No money is taken at this station while it cannot read its record of money owed/;

export interface Tills {
  station: Station;
  world: World;
  record: TrialRecord;
  here: Page;
  there: Page;
  /** Who the trial signed in at this station (null: nobody). */
  who: Who | null;
  /** The look of Cashier Control this history drives at this station. */
  look: Look;
  /** The step being done (its index in the history). */
  step: number;
  notes: string[];
  /** The step's main action happened (a press of its main button, its request sent, its event made). */
  acted: boolean;
  /** The step's press was there to make but held because the station cannot read its record: the refusal a story may wait for. */
  heldUnreadable?: boolean;
  /** A press whose request the page has not sent yet, per station. */
  awaiting: Record<StationName, Press | null>;
  lastPress: number;
}

/**
 * The step's main action did not reach the main PC, or the story it belongs
 * to did not come about (a reserved table's tap, a refused action of the
 * other till, a payment not pressed): the step counts as not done, whatever
 * was pressed before, and a history holds no story that needs it.
 */
export function notDone(t: Tills, why: string): void {
  t.acted = false;
  t.notes.push(why);
}

/** The stored theme that opens a look. */
export const themeOf = (look: Look) => (look === 'modern' ? 'blue' : 'classic');

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
export const plain = (minor: number) => (minor / 100).toFixed(2);
export const readMoney = (text: string | null) => {
  const m = /₹([\d,]+\.\d\d)/.exec(text ?? '');
  return m ? Math.round(Number(m[1].replace(/,/g, '')) * 100) : null;
};

export const checkoutOf = (page: Page) => page.locator('.dialog.checkout');
export const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
const upiPanel = (page: Page) => checkoutOf(page).getByRole('region', { name: 'UPI QR' });

export type Sign = Locator | (() => Promise<boolean>);

/** Waits for the first of these to show (or hold); answers its index, or -1 after `ms`. */
export async function first(signs: Sign[], ms = WAIT): Promise<number> {
  const until = Date.now() + ms;
  for (;;) {
    for (let i = 0; i < signs.length; i += 1) {
      const sign = signs[i];
      const holds = typeof sign === 'function' ? await sign().catch(() => false) : (await sign.count().catch(() => 0)) > 0 && (await sign.first().isVisible().catch(() => false));
      if (holds) return i;
    }
    if (Date.now() >= until) return -1;
    await sleep(150);
  }
}

/** What the element says now ('' when there is none: nothing waits for it). */
export async function say(locator: Locator): Promise<string> {
  if ((await locator.count().catch(() => 0)) === 0) return '';
  return ((await locator.first().textContent({ timeout: 2000 }).catch(() => '')) ?? '').replace(/\s+/g, ' ').trim();
}

/** The sign-in page came: the session ended under the step. */
export const signInPage = (page: Page) => page.locator('.signin[aria-label="Login Form"]');

/** The locator shows nothing (any more). */
export const gone = (locator: Locator) => async () => (await locator.count()) === 0;

/** A press of a button that may have been pressed a moment ago. */
export async function press(t: Tills, button: Locator): Promise<void> {
  const wait = t.lastPress + DOUBLE_PRESS_MS - Date.now();
  if (wait > 0) await sleep(wait);
  await button.click({ timeout: WAIT });
  t.lastPress = Date.now();
}

// ---- Who is signed in ----

/** The sessions the record keeps: one ends, another begins. */
function sessionEnds(t: Tills, station: StationName = 'here') {
  const open = t.record.sessions.find((s) => s.station === station && s.to === null);
  if (open) open.to = Date.now();
  if (station === 'here') t.who = null;
}

export async function signInAs(t: Tills, who: Who): Promise<void> {
  const page = t.here;
  await page.evaluate(([id, theme]) => localStorage.setItem(`merivopos.cashierTheme.${id}`, theme), [STAFF[who].id, themeOf(t.look)]).catch(() => undefined);
  await signIn(page, STAFF[who].id as Parameters<typeof signIn>[1]);
  sessionEnds(t);
  t.who = who;
  t.record.sessions.push({ station: 'here', who, from: Date.now(), to: null });
  const shown = await first([page.locator('html[data-cashier-control]'), page.locator('.kitchen')], WAIT);
  if (shown < 0) t.notes.push(`no screen came after ${who} signed in`);
}

/** The sign-in page is up (the session may have ended by itself): whoever the trial thought was signed in is not. */
export async function noticeSignedOut(t: Tills): Promise<boolean> {
  const up = (await t.here.locator('.signin[aria-label="Login Form"]').count()) > 0;
  if (up && t.who) {
    t.notes.push(`${t.who}'s session had ended`);
    sessionEnds(t);
  }
  return up;
}

export async function signOutHere(t: Tills): Promise<void> {
  const page = t.here;
  if (await noticeSignedOut(t)) return;
  if (!t.who) t.notes.push('the screen was still up: signed out');
  // Sign out is in the frame, under any dialog: what is open is closed first.
  await closeDialogs(t);
  const button = page.getByRole('button', { name: 'Sign out', exact: true });
  if ((await button.count()) === 0) {
    t.notes.push('no Sign out offered');
    return;
  }
  await press(t, button.first());
  t.acted = true;
  // Signing out may wait for what is on its way; the page says so meanwhile.
  const gone = await first([page.locator('.signin[aria-label="Login Form"]')], 120_000);
  if (gone < 0) t.notes.push('the sign-in page did not come');
  sessionEnds(t);
}

/** The sign-in page is up: whoever is signed in signs out (after every session expired the screen stays until it next asks the main PC). */
async function toSignIn(t: Tills): Promise<void> {
  await noticeSignedOut(t);
  if (t.who || (await t.here.locator('.signin[aria-label="Login Form"]').count()) === 0) await signOutHere(t);
}

/** Someone who may settle bills is signed in at this station: `who` signs in when nobody who may is. */
export async function ensureSettler(t: Tills, who: Who = 'priya'): Promise<void> {
  await noticeSignedOut(t);
  if (t.who && STAFF[t.who].settles) return;
  await toSignIn(t);
  t.notes.push(`${who} signs in first`);
  await signInAs(t, who);
}

/** Someone who may take orders is signed in at Cashier Control. */
export async function ensureCashier(t: Tills): Promise<void> {
  await noticeSignedOut(t);
  if (t.who && t.who !== 'ravi') return;
  await toSignIn(t);
  t.notes.push('priya signs in first');
  await signInAs(t, 'priya');
}

// ---- Where the cashier is ----

export async function closeCheckout(t: Tills): Promise<void> {
  const box = checkoutOf(t.here);
  if ((await box.count()) === 0) return;
  // A dialog opened from the checkout (a void its failure left open) sits inside it: the innermost closes first.
  const header = (dialog: Locator) => dialog.locator(':scope > .dialog__header').getByRole('button', { name: 'Close' });
  for (const inner of (await box.locator('.dialog').all()).reverse()) await header(inner).click({ timeout: WAIT }).catch(() => undefined);
  await header(box).click({ timeout: WAIT });
  await box.waitFor({ state: 'detached', timeout: WAIT });
}

/** Closes any other dialog in the way (a new-order or charge dialog left open). */
export async function closeDialogs(t: Tills): Promise<void> {
  await closeCheckout(t);
  // The topmost first: a dialog opened from another (a refund over the bill's view) covers the one under it.
  for (const dialog of (await t.here.locator('.dialog').all()).reverse()) {
    const close = dialog.locator('.dialog__header').getByRole('button', { name: 'Close' });
    if ((await close.count()) > 0) await close.click({ timeout: WAIT }).catch(() => undefined);
  }
}

export async function toFloor(t: Tills): Promise<void> {
  await closeDialogs(t);
  if (t.look === 'modern') {
    await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Home', exact: true }).click({ timeout: WAIT });
    await panel(t.here).getByRole('tablist', { name: 'Order type' }).waitFor({ timeout: WAIT });
    return;
  }
  const back = t.here.locator('.menu-bar__tables');
  if ((await back.count()) > 0) await back.first().click({ timeout: WAIT });
  await t.here.getByRole('tablist', { name: 'Orders' }).waitFor({ timeout: WAIT });
}

/** The tables or boxes of a kind: a tab of the Orders row (Classic), or the panel's order type (Modern: its tiles leave the order open in the panel). */
export async function tab(t: Tills, name: 'Dine-in' | 'Takeaway' | 'Delivery'): Promise<void> {
  if (t.look === 'modern') {
    const tile = { 'Dine-in': 'Dine-In', Takeaway: 'PickUp', Delivery: 'Delivery' }[name];
    await panel(t.here).getByRole('tablist', { name: 'Order type' }).getByRole('tab', { name: tile, exact: true }).click({ timeout: WAIT });
    return;
  }
  await t.here.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: new RegExp(`^${name}`) }).click({ timeout: WAIT });
}

/** The order panel's Bill & pay (in the Modern look under its Billing tab). */
async function billAndPayOf(t: Tills): Promise<Locator> {
  if (t.look === 'modern') {
    const billing = panel(t.here).getByRole('tablist', { name: 'Order panel' }).getByRole('tab', { name: 'Billing' });
    if ((await billing.count()) > 0 && (await billing.getAttribute('aria-selected')) !== 'true') await billing.click({ timeout: WAIT });
  }
  return panel(t.here).getByRole('button', { name: /^(Bill & pay|Take payment)/ });
}

/** What the screen said of a failure outside a dialog: the order panel's line, or the Modern look's toast. */
export const panelFailure = (page: Page) => page.locator('.panel-error, .modern__toast--error');

/** A table whose order is settled or gone is a free table: a press on it would start a new order. */
export class NotOpen extends Error {}

/** The table's order screen. */
export async function toTable(t: Tills, table: Table): Promise<void> {
  const order = ((await t.world.dev('GET', '/dev/orders')) as { id: string; status: string }[]).find((o) => o.id === TABLES[table]);
  if (order?.status !== 'open') throw new NotOpen(`${table}'s order is ${order?.status ?? 'gone'}`);
  const number = panel(t.here).locator('.order-card__number');
  if ((await number.count()) > 0 && (await say(number))?.trim() === `#${ORDER_NUMBERS[table]}`) {
    await closeDialogs(t);
    return;
  }
  await toFloor(t);
  if (table === 'D1') {
    await tab(t, 'Delivery');
    await t.here.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1012\b/ }).click({ timeout: WAIT });
  } else {
    await tab(t, 'Dine-in');
    await t.here.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${table}\\b`) }).click({ timeout: WAIT });
  }
  // A session that ends under the step brings the sign-in page instead.
  if ((await first([number.filter({ hasText: `#${ORDER_NUMBERS[table]}` }), signInPage(t.here)])) !== 0) throw new NotOpen(`${table}'s order did not open`);
}

/** The order's bill at the main PC now (its invoice number), if it has one that is not void. */
export async function billOf(t: Tills, table: Table): Promise<{ id: string; invoiceNumber: string; status: string } | null> {
  const order = ((await t.world.dev('GET', '/dev/orders')) as { id: string; billId: string | null }[]).find((o) => o.id === TABLES[table]);
  if (!order?.billId) return null;
  const bill = ((await t.world.dev('GET', '/dev/bills')) as { id: string; invoiceNumber: string; status: string }[]).find((b) => b.id === order.billId);
  return bill && bill.status !== 'void' ? bill : null;
}

/** The table's checkout, opened from its order screen unless it shows already; answers what it shows. */
export async function openCheckout(t: Tills, table: Table): Promise<'paying' | 'settled' | 'making' | 'failed'> {
  const box = checkoutOf(t.here);
  const bill = await billOf(t, table);
  const title = (await box.count()) > 0 ? ((await box.getAttribute('aria-label')) ?? '') : '';
  const ours = title !== '' && (bill ? title.endsWith(bill.invoiceNumber) : title === `Bill for order #${ORDER_NUMBERS[table]}`);
  if (!ours) {
    await toTable(t, table);
    const billAndPay = await billAndPayOf(t);
    if ((await billAndPay.count()) === 0) {
      t.notes.push(`${table} offers no Bill & pay`);
      return 'failed';
    }
    await press(t, billAndPay.first());
  }
  // The panel's line may say why no checkout came (merged tables not billed, say).
  if ((await first([box, panelFailure(t.here), signInPage(t.here)])) !== 0) {
    t.notes.push(`no checkout came${(await say(panelFailure(t.here))) ? `: ${await say(panelFailure(t.here))}` : ''}`);
    return 'failed';
  }
  const shown = await first([
    box.getByRole('radiogroup', { name: 'Payment method' }),
    box.getByRole('heading', { name: /Payment complete|Credit saved|Bill void|Bill cancelled|refunded/ }),
    box.getByRole('button', { name: /^Make bill$|^Try again$/ }),
    box.locator('.pay-form--shift'),
    box.locator('.error-text'),
  ]);
  if (shown === 0 || shown === 3) return 'paying';
  if (shown === 1) return 'settled';
  if (shown === 2) return 'making';
  t.notes.push(shown < 0 ? 'the checkout did not show the bill' : `the checkout says: ${await say(box.locator('.error-text'))}`);
  return 'failed';
}

/** The amount due the form shows. */
async function dueShown(t: Tills): Promise<number | null> {
  const due = checkoutOf(t.here).locator('.pay-form__due b');
  if ((await due.count()) === 0) return null;
  return readMoney(await say(due));
}

/** Waits until a press's sends have ended on the screen (nothing "Saving…", no repeat on its way). */
async function settledScreen(page: Page, ms = 45_000): Promise<boolean> {
  try {
    await page.waitForFunction(
      () => {
        const box = document.querySelector('.dialog.checkout');
        return !box || !/Saving…|Sending the same payment again|Finishing|awaited|being checked/.test(box.textContent ?? '');
      },
      undefined,
      { timeout: ms, polling: 200 },
    );
    return true;
  } catch {
    return false;
  }
}

// ---- Payments ----

/** The checkout's UPI method, with the own QR's tab (or a gateway's) chosen. */
async function upiTab(t: Tills, tabName: string): Promise<boolean> {
  const box = checkoutOf(t.here);
  const upi = box.getByRole('radio', { name: 'UPI', exact: true });
  if ((await upi.count()) === 0) return false;
  await upi.click({ timeout: WAIT });
  const chosen = box.getByRole('radiogroup', { name: 'Pay UPI with' }).getByRole('radio', { name: tabName, exact: true });
  if ((await chosen.count()) > 0) await chosen.click({ timeout: WAIT });
  return true;
}

/** A QR of the own account shows in the panel: made now when none is open. */
async function ownQr(t: Tills, amountMinor: number | null, fresh: boolean): Promise<boolean> {
  const qr = upiPanel(t.here);
  const newQr = qr.getByRole('button', { name: 'New QR' });
  const show = qr.getByRole('button', { name: 'Show UPI QR' });
  const which = await first([newQr, show], 10_000);
  if (which < 0) {
    t.notes.push('the UPI panel offers no QR');
    return false;
  }
  if (which === 0 && !fresh) return true;
  const button = which === 0 ? newQr : show;
  if (which === 1) await qr.getByLabel('UPI amount').fill(amountMinor === null ? '' : plain(amountMinor), { timeout: WAIT });
  if (await button.isDisabled()) {
    const why = (await qr.locator('.pay-form__held').allTextContents()).join(' ');
    t.heldUnreadable = UNREADABLE_HELD.test(why);
    t.notes.push(`"${which === 0 ? 'New QR' : 'Show UPI QR'}" is held: ${why}`);
    return false;
  }
  const before = (await say(qr.locator('.qr-panel__ref'))) || null;
  const askedAt = Date.now();
  await press(t, button);
  t.acted = true;
  const made = await first([qr.locator('.qr-panel__ref').filter({ hasNotText: before ?? '\u0000' }), qr.locator('.error-text')], WAIT);
  if (made !== 0) {
    const text = made < 0 ? '' : await say(qr.locator('.error-text'));
    t.notes.push(made < 0 ? 'no QR came' : `no QR shown: ${text}`);
    const invoiceNumber = /(\S+\/\S+)$/.exec((await checkoutOf(t.here).getAttribute('aria-label')) ?? '')?.[1] ?? '';
    if (text) t.record.qrAsksSaid.push({ askedAt, at: Date.now(), invoiceNumber, text });
    return false;
  }
  return true;
}

async function verify(t: Tills): Promise<void> {
  const qr = upiPanel(t.here);
  const button = qr.getByRole('button', { name: 'Verify payment' });
  if ((await button.count()) === 0 || (await button.isDisabled())) {
    t.notes.push('Verify is not offered');
    return;
  }
  await press(t, button);
  t.acted = true;
  const ended = await first([
    qr.getByText(/Last UPI payment verified/),
    qr.locator('.error-text'),
    checkoutOf(t.here).getByRole('heading', { name: /Payment complete|Credit saved/ }),
  ]);
  if (ended === 1) t.notes.push(`Verify: ${await say(qr.locator('.error-text'))}`);
  if (ended < 0) t.notes.push('Verify got no outcome on the screen');
}

/** The customer taps "I have paid" on the customer display. */
async function customerClaims(t: Tills): Promise<void> {
  const api = await t.world.api('anita');
  const shown = await api.get('/api/v1/upi/display');
  if (shown.status !== 200 || !shown.body?.id) {
    t.notes.push('the display shows no QR');
    return;
  }
  const claimed = await api.post(`/api/v1/upi/display/${shown.body.id}/claim`, {});
  t.acted = true;
  t.notes.push(claimed.status === 200 ? `claimed ${money(shown.body.amountMinor)}` : `claim refused: ${JSON.stringify(claimed.body?.error?.message)}`);
}

/** A press of Pay or Save credit, kept in the record before the click; its requestId comes with the page's request. */
async function pressPay(t: Tills, station: StationName, page: Page, button: Locator, by: Who, amountMinor: number, method: string): Promise<Press> {
  const box = checkoutOf(page);
  const title = (await box.getAttribute('aria-label')) ?? '';
  const invoiceNumber = /(\S+\/\S+)$/.exec(title)?.[1] ?? '';
  const bills = (await t.world.dev('GET', '/dev/bills')) as { id: string; invoiceNumber: string }[];
  const label = await say(button);
  const p: Press = {
    id: t.record.presses.length + 1,
    step: t.step,
    station,
    by,
    billId: bills.find((b) => b.invoiceNumber === invoiceNumber)?.id ?? '',
    invoiceNumber,
    method,
    amountMinor,
    text: `${money(amountMinor)} ${method}`,
    at: Date.now(),
    requestIds: [],
    label,
  };
  t.record.presses.push(p);
  t.awaiting[station] = p;
  try {
    await press(t, button);
  } catch (error) {
    // The click never happened: no press.
    t.record.presses.pop();
    t.awaiting[station] = null;
    throw error;
  }
  t.acted = true;
  t.notes.push(`press ${p.id}: ${p.text}${station === 'there' ? ' at the other till' : ''}`);
  return p;
}

/** Amounts of part payments, by step: a few sizes. */
const partOf = (step: number, due: number) => {
  const wanted = [10000, 50000, 100000][step % 3];
  return wanted < due ? wanted : due;
};

async function pay(t: Tills, step: Extract<Step, { kind: 'pay' }>, held: boolean): Promise<void> {
  await ensureSettler(t);
  const shown = await openCheckout(t, step.table);
  if (shown === 'settled') return void t.notes.push('the bill is paid already');
  if (shown !== 'paying') return;
  const box = checkoutOf(t.here);
  if ((await box.locator('.pay-form--shift').count()) > 0) {
    // A person without an open shift opens it, as the form asks.
    await box.getByLabel('Opening cash').fill('0');
    await press(t, box.getByRole('button', { name: 'Open shift' }));
    await box.getByRole('radiogroup', { name: 'Payment method' }).waitFor({ timeout: WAIT });
    t.notes.push('opened a shift');
  }
  const due = await dueShown(t);
  if (!due) return void t.notes.push('nothing is due');
  const amount = step.part ? partOf(t.step, due) : due;
  let method: PayMethod = step.method;
  if (method === 'credit' && (await box.getByRole('button', { name: 'Save credit' }).count()) === 0 && (await box.getByRole('radio', { name: 'Customer credit' }).count()) === 0) {
    t.notes.push('no credit here: cash');
    method = 'cash';
  }
  if (method === 'cash' || method === 'card' || method === 'credit') {
    const name = METHOD_NAMES[method];
    const radio = box.getByRole('radio', { name, exact: true });
    if ((await radio.count()) > 0) await radio.click({ timeout: WAIT });
    const amountField = box.getByLabel('Amount', { exact: true });
    if ((await amountField.count()) > 0) await amountField.fill(amount === due ? '' : plain(amount));
    if (method === 'cash') await box.getByLabel('Cash received').fill(plain(Math.ceil((amount + 1) / 50000) * 50000));
    const button = method === 'credit' ? box.getByRole('button', { name: 'Save credit' }) : box.getByRole('button', { name: /^Pay ₹/ });
    if ((await button.count()) === 0 || (await button.first().isDisabled())) {
      const why = (await box.locator('.pay-form__held').count()) > 0 ? await say(box.locator('.pay-form__held')) : '';
      t.heldUnreadable = UNREADABLE_HELD.test(why);
      t.notes.push(`${method === 'credit' ? 'Save credit' : 'Pay'} is held${why ? `: ${why}` : ''}`);
      return;
    }
    await pressPay(t, 'here', t.here, button.first(), t.who!, amount, name);
    if (held) {
      // The press is on its way; the next step comes while the main PC holds it.
      await afterPageTimers(t.here, 300);
      return;
    }
    if (!(await settledScreen(t.here))) t.notes.push('the payment was still on its way after 45 s');
    return;
  }
  if (method === 'gateway') return gatewayPays(t, step, amount === due ? null : amount);
  // The own UPI QR: shown for the amount, then verified (after the customer says they paid, for a claim).
  if (!(await upiTab(t, 'Own UPI QR'))) return void t.notes.push('no UPI here');
  if (!(await ownQr(t, amount === due ? null : amount, false))) return;
  if (method === 'claim') {
    await customerClaims(t);
    // The panel's next load shows the claim (its "Customer says paid" button is there before it).
    await first([upiPanel(t.here).getByRole('status').filter({ hasText: /Customer says paid/ })], 10_000);
  }
  await verify(t);
}

/** The gateway's QR for the amount, and how it ends: confirmed, declined, expired, or cancelled at the counter (and paid after all). */
async function gatewayPays(t: Tills, step: Extract<Step, { kind: 'pay' }>, amountMinor: number | null): Promise<void> {
  const box = checkoutOf(t.here);
  if (!(await upiTab(t, 'PayNest'))) return void t.notes.push('no UPI here');
  const gw = box.getByRole('region', { name: 'PayNest QR' });
  const check = gw.getByRole('button', { name: 'Check payment status' });
  if ((await first([check, gw.getByRole('button', { name: 'Show PayNest QR' }), gw.locator('.qr-review')], 10_000)) === 1) {
    const show = gw.getByRole('button', { name: 'Show PayNest QR' });
    if (await show.isDisabled()) return void t.notes.push(`no gateway QR is offered${(await say(gw.locator('.pay-form__held'))) ? `: ${await say(gw.locator('.pay-form__held'))}` : ''}`);
    await gw.getByLabel('PayNest amount').fill(amountMinor === null ? '' : plain(amountMinor)).catch(() => undefined);
    await press(t, show);
    t.acted = true;
    // A QR whose answer was lost shows with the panel's next load.
    if ((await first([check, gw.locator('.error-text')])) !== 0 && (await first([check], 8000)) < 0) return void t.notes.push(`no gateway QR: ${await say(gw.locator('.error-text'))}`);
  }
  if ((await check.count()) === 0) return void t.notes.push(`the gateway's panel says: ${await say(gw.locator('.qr-review, .error-text'))}`);
  const api = await t.world.api('anita');
  const bill = await billOf(t, step.table);
  const running = bill ? await api.get(`/api/v1/bills/${bill.id}/gateway-payment`) : null;
  if (!running || running.status !== 200) return void t.notes.push('no gateway payment at the main PC');
  const end = step.gateway ?? 'success';
  const verdict = (status: string) => t.world.dev('POST', `/dev/gateway-payments/${running.body.id}`, { status });
  if (end === 'cancelled' || end === 'paidAfterCancel') {
    await press(t, gw.getByRole('button', { name: 'Cancel QR' }));
    t.acted = true;
    const ended = await first([gw.getByRole('button', { name: 'Show PayNest QR' }), gw.locator('.error-text')]);
    if (ended !== 0) t.notes.push(`cancel: ${await say(gw.locator('.error-text'))}`);
    if (end === 'cancelled') return;
    // The customer pays the cancelled QR: the panel's next load learns it.
    await verdict('success');
    const said = await first([gw.locator('.qr-review'), gw.getByText(/Last PayNest payment confirmed/)], 10_000);
    t.notes.push(said === 0 ? `the panel says: ${await say(gw.locator('.qr-review'))}` : said === 1 ? 'the panel says it was confirmed' : 'the panel said nothing of the late payment');
    return;
  }
  await verdict(end);
  await press(t, check);
  t.acted = true;
  const done = await first([
    gw.getByText(/Last PayNest (payment|QR)/),
    box.getByRole('heading', { name: 'Payment complete' }),
    gw.locator('.qr-review'),
    gw.locator('.error-text'),
  ]);
  if (done === 2) t.notes.push(`the panel says: ${await say(gw.locator('.qr-review'))}`);
  if (done === 3) t.notes.push(`the gateway's check: ${await say(gw.locator('.error-text'))}`);
  if (done < 0) t.notes.push("the gateway's outcome did not show");
  if (done === 0 && end !== 'success') t.notes.push(await say(gw.getByText(/Last PayNest (payment|QR)/)));
}

async function newQr(t: Tills, step: Extract<Step, { kind: 'newQr' }>): Promise<void> {
  await ensureSettler(t);
  if ((await openCheckout(t, step.table)) !== 'paying') return;
  if (!(await upiTab(t, 'Own UPI QR'))) return void t.notes.push('no UPI here');
  const due = (await dueShown(t)) ?? 0;
  await ownQr(t, step.part && due > 20000 ? partOf(t.step, due - 10000) : null, true);
}

async function cancelQr(t: Tills, step: Extract<Step, { kind: 'cancelQr' }>): Promise<void> {
  await ensureSettler(t);
  if ((await openCheckout(t, step.table)) !== 'paying') return;
  if (!(await upiTab(t, 'Own UPI QR'))) return void t.notes.push('no UPI here');
  const cancel = upiPanel(t.here).getByRole('button', { name: 'Cancel QR' });
  if ((await first([cancel], 5000)) < 0) return void t.notes.push('no open QR to cancel');
  await press(t, cancel);
  t.acted = true;
  const ended = await first([upiPanel(t.here).getByRole('button', { name: 'Show UPI QR' }), upiPanel(t.here).locator('.error-text')]);
  if (ended !== 0) t.notes.push(`cancel: ${await say(upiPanel(t.here).locator('.error-text'))}`);
}

// ---- Bills ----

async function makeBill(t: Tills, step: Extract<Step, { kind: 'makeBill' | 'billMerged' }>): Promise<void> {
  await ensureSettler(t);
  const box = checkoutOf(t.here);
  if (step.kind === 'billMerged') {
    await toTable(t, step.table);
    const billAndPay = await billAndPayOf(t);
    if ((await billAndPay.count()) === 0) return void t.notes.push('no Bill & pay');
    const merged = (await panel(t.here).getByText(/^Merged: /).count()) > 0;
    if (!merged) t.notes.push('the panel shows no merge');
    // Held a moment while the merge is read; held on (the kitchen has not answered a change, say): nothing to press.
    if ((await first([async () => !(await billAndPay.first().isDisabled())], 5000)) < 0) return notDone(t, 'Bill & pay is held');
    if (step.meanwhile) {
      if (!(await billedWhileTakenBack(t, step, billAndPay.first(), box))) return;
    } else {
      await press(t, billAndPay.first());
      t.acted = true;
      const shown = await first([box, panelFailure(t.here), signInPage(t.here)]);
      if (shown === 1) t.notes.push(`the panel says: ${await say(panelFailure(t.here))}`);
      if (shown !== 0) return;
    }
  } else {
    const before = await billOf(t, step.table);
    const shown = await openCheckout(t, step.table);
    if (shown !== 'making' && shown !== 'paying') return;
    // Bill & pay made the bill itself.
    if (!before && (await billOf(t, step.table))) t.acted = true;
  }
  for (let attempt = 0; attempt < 2; attempt += 1) {
    // A person with no shift open is asked to open one first: the bill is made.
    const state = await first([
      box.getByRole('radiogroup', { name: 'Payment method' }),
      box.getByRole('button', { name: /^Make bill$|^Try again$/ }),
      box.getByRole('heading', { name: /Payment complete|Credit saved/ }),
      box.locator('.pay-form--shift'),
    ]);
    if (state !== 1) {
      if (state < 0) t.notes.push('no bill came');
      return;
    }
    const again = box.getByRole('button', { name: /^Make bill$|^Try again$/ });
    const error = await say(box.locator('.error-text'));
    if (error) t.notes.push(`bill making says: ${error}`);
    if (await again.first().isDisabled()) await sleep(1000);
    await press(t, again.first());
    t.acted = true;
    await first([box.getByRole('radiogroup', { name: 'Payment method' }), box.locator('.error-text')]);
  }
}

async function takeBack(t: Tills, step: Extract<Step, { kind: 'takeBack' }>): Promise<void> {
  await ensureSettler(t);
  if ((await openCheckout(t, step.table)) !== 'paying') return;
  const box = checkoutOf(t.here);
  const addItems = box.getByRole('button', { name: 'Add items' });
  if ((await addItems.count()) === 0) return void t.notes.push('no Add items (something is paid)');
  if (await addItems.isDisabled()) return void t.notes.push('Add items is held');
  await press(t, addItems);
  t.acted = true;
  const ended = await first([gone(box), box.locator('.error-text')], WAIT);
  if (ended === 1) t.notes.push(`Add items: ${await say(box.locator('.error-text'))}`);
  if (ended < 0) t.notes.push('Add items got no outcome on the screen');
}

/**
 * A manager ends the hold of another person's payment kept on the table's
 * bill, having looked at its payments: in the table's checkout while the
 * bill is open, else (paid at another till, its table free) in the bill's
 * view from the bills list.
 */
async function endHold(t: Tills, step: Extract<Step, { kind: 'endHold' }>): Promise<void> {
  if (t.who !== 'vikram' && t.who !== 'anita') {
    await toSignIn(t);
    await signInAs(t, 'vikram');
  }
  const bill = await billOf(t, step.table);
  if (!bill) return void t.notes.push(`${step.table} has no bill`);
  let where: Locator;
  if (bill.status === 'unpaid') {
    if ((await openCheckout(t, step.table)) === 'failed') return;
    where = checkoutOf(t.here);
  } else {
    t.notes.push(`the bill is ${bill.status}: its view from the bills list`);
    where = await billView(t, bill.invoiceNumber);
  }
  const end = where.getByRole('button', { name: 'End this hold' });
  if ((await first([end], 10_000)) < 0) {
    t.record.holdsLeft.push({ step: t.step, at: Date.now(), invoiceNumber: bill.invoiceNumber, by: t.who! });
    return void t.notes.push('no hold to end');
  }
  await press(t, end.first());
  const dialog = t.here.getByRole('dialog', { name: 'End this hold' });
  const confirm = dialog.getByRole('button', { name: 'End this hold' });
  if ((await first([async () => !(await confirm.isDisabled())], WAIT)) < 0) return void t.notes.push(`the hold cannot be ended: ${await say(dialog.getByRole('alert'))}`);
  await press(t, confirm);
  t.acted = true;
  const ended = await first([gone(dialog), dialog.getByRole('alert')]);
  t.notes.push(ended === 0 ? 'the hold is ended' : `the dialog says: ${await say(dialog.getByRole('alert'))}`);
}

// ---- A payment stopped on its way ----

const DECISION_BUTTONS: Record<Decision, string> = { again: 'Send it again', givenBack: 'The money was given back' };

/**
 * What the presser of a payment stopped on its way says when left to
 * judge: told a refusal of it (final or not noted yet), they gave the money
 * back; else they still hold it, and it goes again.
 */
function decisionFor(t: Tills, station: StationName, requestId: string): Decision {
  const p = t.record.presses.find((x) => x.station === station && x.requestIds.includes(requestId));
  const told = p ? toldOf(t.record, p, true).some((x) => x.word === 'notRecorded' || x.word === 'unnoted') : false;
  return told ? 'givenBack' : 'again';
}

/**
 * The signed-in presser answers for a payment of theirs stopped on its way:
 * "Send it again" or "The money was given back", in the notice that names
 * it, kept in the record before the press; then waits for what it does.
 * Answers whether a decision was pressed. `choice` null: as `decisionFor` judges;
 * `ms`: how long the buttons are waited for.
 */
async function decideStopped(t: Tills, station: StationName, page: Page, who: Who, choice: Decision | null, ms = 0): Promise<boolean> {
  const file = () => t.world.owedFile(station).entries.filter((e) => e.kind === 'payment' && e.state === 'sending' && e.by?.id === STAFF[who].id);
  const stopped = file();
  if (stopped.length === 0) return false;
  const offered = page.getByRole('button', { name: DECISION_BUTTONS[choice ?? 'again'], exact: true });
  if ((await first([offered], ms)) < 0) return false;
  // The notice the buttons are in names the payment.
  const notice = await say(offered.first().locator('xpath=ancestor::*[contains(@class, "stale-qr") or contains(@class, "lost-payment")][1]'));
  const entry = stopped.find((e) => notice.includes(e.text) && (!notice.includes('ST/') || notice.includes(e.invoiceNumber))) ?? stopped[0];
  const decided = choice ?? decisionFor(t, station, entry.requestId);
  const button = page.getByRole('button', { name: DECISION_BUTTONS[decided], exact: true });
  const kept = { station, requestId: entry.requestId as string, at: Date.now(), by: who, choice: decided };
  t.record.decisions.push(kept);
  // What the presser sees with the choice (a payment the bill holds since the press is named there, once the bill is read).
  await first([async () => !(await button.first().isDisabled())], WAIT);
  t.record.sights.push(await look(page, station, t.step, who));
  // Said when pressed: what the presser saw with the choice came before it.
  kept.at = Date.now();
  const shown = (await page.locator('.lost-payment__since').allTextContents().catch(() => [] as string[])).join(' ');
  try {
    await press(t, button.first());
  } catch (error) {
    t.record.decisions.splice(t.record.decisions.indexOf(kept), 1);
    throw error;
  }
  t.notes.push(`${who} presses "${DECISION_BUTTONS[decided]}" for ${entry.text} on ${entry.invoiceNumber}${shown ? `, told "${shown}"` : ''}`);
  // Sent again, it ends as recorded, refused or not known; given back, it goes.
  const ended = await first([async () => !file().some((e) => e.id === entry.id)], WAIT);
  if (ended < 0) {
    t.notes.push(`it stayed on its way${decided === 'givenBack' ? `: ${(await page.locator('.stale-qr .error-text, .lost-payment .error-text').allTextContents().catch(() => [] as string[])).join(' ')}` : ''}`);
    // The station would not end it (the bill holds a payment not shown yet): nothing was said given back.
    if (decided === 'givenBack') t.record.decisions.splice(t.record.decisions.indexOf(kept), 1);
  }
  return true;
}

async function decide(t: Tills, step: Extract<Step, { kind: 'decide' }>): Promise<void> {
  if (!t.who) return void t.notes.push('nobody is signed in');
  if (await decideStopped(t, 'here', t.here, t.who, step.choice, 10_000)) t.acted = true;
  else t.notes.push('no payment stopped on its way to decide');
}

// ---- Orders and the delivery charge ----

async function newOrder(t: Tills, step: Extract<Step, { kind: 'newOrder' }>): Promise<void> {
  await ensureCashier(t);
  await toFloor(t);
  const intent: Intent = { step: t.step, name: step.name, phone: step.phone, at: Date.now(), ...(t.who ? { by: t.who } : {}) };
  t.record.intents.push(intent);
  const opened = async () => {
    intent.opened = (await t.here.locator('.order-card__number').count()) > 0;
  };
  const delivery = !!step.delivery && t.look === 'classic';
  const title = delivery ? 'New delivery order' : 'New takeaway order';
  const open = async () => {
    if (t.look === 'modern') {
      await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Orders', exact: true }).click({ timeout: WAIT });
      await press(t, t.here.getByRole('button', { name: 'New PickUp order' }));
    } else {
      await tab(t, delivery ? 'Delivery' : 'Takeaway');
      await press(t, t.here.getByRole('button', { name: title }));
    }
    const dialog = t.here.getByRole('dialog', { name: title });
    await dialog.getByLabel('Phone').fill(step.phone, { timeout: WAIT });
    await dialog.getByLabel('Customer name').fill(step.name);
    if (delivery) await dialog.getByLabel('Delivery address').fill(`${step.name}'s, 4 Lake Road`);
    return dialog;
  };
  let dialog = await open();
  for (let attempt = 0; attempt < 3; attempt += 1) {
    await press(t, dialog.getByRole('button', { name: 'Start order' }));
    t.acted = true;
    const outcome = await first([t.here.locator('.order-card__number'), dialog.getByRole('alert'), signInPage(t.here)], 60_000);
    if (outcome === 0 && (await dialog.count()) === 0) return opened();
    if (outcome === 2) return void t.notes.push('the session ended');
    if (outcome !== 1) return void t.notes.push('the new order showed no outcome');
    const said = await say(dialog.getByRole('alert'));
    t.notes.push(`the dialog says: ${said}`);
    // After an answer that did not come (or an alert read as its text changed), a screen that settles it by itself (the order opened after all) is given the time to.
    if ((!said || /reach|may have|check|answer/i.test(said)) && (await first([gone(dialog)], 10_000)) === 0) {
      t.notes.push('the order opened by itself');
      return opened();
    }
    if (attempt === 2 || step.away) return;
    if (step.giveUp) {
      await press(t, dialog.getByRole('button', { name: 'Cancel' }));
      await dialog.waitFor({ state: 'detached', timeout: WAIT });
      return void t.notes.push('cancelled the dialog');
    }
    if (step.reopen) {
      await press(t, dialog.getByRole('button', { name: 'Cancel' }));
      await dialog.waitFor({ state: 'detached', timeout: WAIT });
      t.notes.push('cancelled and opened the dialog again');
      dialog = await open();
    } else t.notes.push('pressed Start order again');
  }
}

async function deliveryCharge(t: Tills, step: Extract<Step, { kind: 'deliveryCharge' }>): Promise<void> {
  await ensureSettler(t);
  let dialog = t.here.getByRole('dialog', { name: 'Change the delivery charge of order #1012' });
  if ((await dialog.count()) === 0) {
    await toTable(t, 'D1');
    const change = t.here.locator('.delivery-bar').getByRole('button', { name: 'Change charge' });
    if ((await first([change], 10_000)) < 0) return void t.notes.push('no Change charge on D1');
    await press(t, change);
    dialog = t.here.getByRole('dialog', { name: 'Change the delivery charge of order #1012' });
    await dialog.getByLabel('Reason').fill('Road works on the way', { timeout: WAIT });
  } else t.notes.push('the dialog was still open');
  // Pressed again unchanged, what was typed stays as it was.
  const amount = dialog.getByLabel('New delivery charge');
  if ((await amount.inputValue({ timeout: WAIT })) !== plain(step.amountMinor)) await amount.fill(plain(step.amountMinor));
  const approver = dialog.locator('#charge-approver');
  if ((await approver.count()) > 0 && (await approver.inputValue()) !== 'vikram') {
    await approver.fill('vikram');
    await dialog.locator('#charge-pin').fill('24680');
  }
  const change = dialog.getByRole('button', { name: 'Change charge' });
  if (await change.isDisabled()) {
    // The charge typed is the one held, say: nothing to change.
    t.notes.push(`"Change charge" is not offered${(await say(dialog.getByRole('alert'))) ? `: ${await say(dialog.getByRole('alert'))}` : ''}`);
    await dialog.locator('.dialog__header').getByRole('button', { name: 'Close' }).click();
    return;
  }
  await press(t, change);
  t.acted = true;
  // "…Checking by sending the same request again…" is on its way to an outcome.
  const ended = async () => (await dialog.getByRole('alert').count()) > 0 && !/Checking/.test(await say(dialog.getByRole('alert')));
  let outcome = await first([signInPage(t.here), gone(dialog), ended], WAIT);
  // A session that ended takes the dialog away a moment before the sign-in
  // page is up: done only if the order is still on the screen.
  if (outcome === 1 && (await first([signInPage(t.here), t.here.locator('.delivery-bar')], WAIT)) !== 1) outcome = 0;
  const done = outcome === 1;
  if (outcome === 0) t.notes.push('the session ended');
  if (outcome === 2) t.notes.push(`the dialog says: ${await say(dialog.getByRole('alert'))}`);
  t.record.charges.push({ step: t.step, amountMinor: step.amountMinor, done, heldMinor: await t.world.chargeOfD1() });
}

// ---- The other till ----

async function closeCheckoutOf(page: Page): Promise<void> {
  const box = checkoutOf(page);
  if ((await box.count()) === 0) return;
  await box.locator('.dialog__header').getByRole('button', { name: 'Close' }).click({ timeout: WAIT }).catch(() => undefined);
}

/** Every open QR the other till asked for since `from` is in its record. */
async function otherKeepsItsQrs(t: Tills, from: number): Promise<boolean> {
  const asked = t.record.qrAsks.filter((a) => a.station === 'there' && a.at >= from);
  if (asked.length === 0) return true;
  const qrs = ((await t.world.dev('GET', '/dev/upi-requests')) as { id: string; status: string; createdAt: string }[]).filter(
    (q) => ['generated', 'waiting', 'claimed', 'expired'].includes(q.status) && Date.parse(q.createdAt) >= from,
  );
  const kept = t.world.owedFile('there').entries;
  return qrs.every((q) => kept.some((e) => e.upiId === q.id));
}

/** What the other till's page said as Anita left it. */
async function lastOtherSight(t: Tills): Promise<void> {
  if (/e2e-harness/.test(t.there.url())) t.record.sights.push(await look(t.there, 'there', t.step, 'anita'));
}

/** The other till's screen: Anita opens the table's order (or another's) on the second station; its page reads its record. */
async function openOther(t: Tills, table: Table): Promise<void> {
  await lastOtherSight(t);
  t.record.pageLoads.push({ station: 'there', at: Date.now() });
  await openHarness(t.there, { screen: 'order', order: TABLES[table], signin: 'anita:anita-pass', look: 'classic', theme: 'classic' });
}

/** Notes why a step stopped short; answers false. */
const not = (t: Tills, why: string) => {
  t.notes.push(why);
  return false;
};

/** Pays at the other till; answers whether Pay was pressed. With `held`, the payment is left on its way. */
async function otherPays(t: Tills, table: Table, amountMinor: number | null, held: boolean): Promise<boolean> {
  const page = t.there;
  const bill = await billOf(t, table);
  if (!bill || bill.status !== 'unpaid') return not(t, `${table} has no bill to pay`);
  await openOther(t, table);
  const billAndPay = page.getByRole('button', { name: /^(Bill & pay|Take payment)/ });
  if ((await first([billAndPay], WAIT)) < 0) return not(t, `the other till finds no bill on ${table}`);
  if ((await first([async () => !(await billAndPay.first().isDisabled())], 10_000)) < 0) {
    return not(t, `the other till's "${await say(billAndPay)}" is not offered`);
  }
  await billAndPay.first().click({ timeout: WAIT });
  const box = checkoutOf(page);
  const payButton = box.getByRole('button', { name: /^Pay ₹/ });
  // A bill on the customer's credit opens on Save credit: the cash method is chosen first.
  const shown = await first([box.getByRole('radiogroup', { name: 'Payment method' }), box.getByRole('heading', { name: /Payment complete/ }), box.locator('.error-text')]);
  if (shown === 2) return not(t, `the other till's checkout says: ${await say(box.locator('.error-text'))}`);
  if (shown !== 0) return not(t, 'the other till has nothing to pay');
  await box.getByRole('radio', { name: 'Cash', exact: true }).click({ timeout: WAIT });
  if ((await first([payButton], 10_000)) < 0) {
    t.record.sights.push(await look(page, 'there', t.step, 'anita'));
    return not(t, `the other till offers no Pay${(await say(box.locator('.pay-form__held'))) ? `: ${await say(box.locator('.pay-form__held'))}` : ''}`);
  }
  const due = readMoney(await say(box.locator('.pay-form__due b')));
  if (!due) return not(t, 'nothing is due');
  const amount = amountMinor === null ? due : Math.min(amountMinor, due);
  await box.getByLabel('Amount', { exact: true }).fill(amount === due ? '' : plain(amount));
  if (await payButton.isDisabled()) {
    t.record.sights.push(await look(page, 'there', t.step, 'anita'));
    return not(t, `the other till's Pay is held${(await say(box.locator('.pay-form__held'))) ? `: ${await say(box.locator('.pay-form__held'))}` : ''}`);
  }
  await pressPay(t, 'there', page, payButton, 'anita', amount, 'Cash');
  if (held) {
    // On its way: the next step comes while the main PC holds it.
    await afterPageTimers(page, 300);
    return true;
  }
  if (!(await settledScreen(page))) t.notes.push("the other till's payment was still on its way");
  t.record.sights.push(await look(page, 'there', t.step, 'anita'));
  return true;
}

/** The other till's page left open after a step: Anita leaves it, so that none of its polls meets a fault meant for this station. */
async function leaveOther(t: Tills): Promise<void> {
  await lastOtherSight(t);
  await t.there.goto('about:blank').catch(() => undefined);
}

/** A page of the other till that is up (after a reload or a restart) is given time to settle what its record keeps, then left. */
async function otherPageBack(t: Tills): Promise<void> {
  if (!/e2e-harness/.test(t.there.url())) return;
  t.record.pageLoads.push({ station: 'there', at: Date.now() });
  await first([t.there.locator('.order-card__number'), t.there.getByTestId('failure')], WAIT);
  const open = () => t.world.owedFile('there').entries.filter((e) => e.kind === 'payment' && e.state !== 'refused');
  await first([async () => open().length === 0], 8000);
  t.record.sights.push(await look(t.there, 'there', t.step, 'anita'));
  await leaveOther(t);
}

async function other(t: Tills, step: Extract<Step, { kind: 'other' }>): Promise<void> {
  if (step.action === 'pays' || step.action === 'paysAll') {
    const from = Date.now();
    const held = step.fault?.kind === 'held' && step.fault.route === 'payments';
    let onItsWay = false;
    try {
      onItsWay = (await otherPays(t, step.table!, step.action === 'pays' ? (step.amountMinor ?? 10000) : null, held)) && held;
      if (onItsWay) return;
      // Anita closes the checkout and leaves the till once what it did is in its record (a QR its checkout made for what is left, say).
      await closeCheckoutOf(t.there);
      await first([() => otherKeepsItsQrs(t, from)], 5000);
    } finally {
      if (!onItsWay) await leaveOther(t);
    }
    return;
  }
  const api = await t.world.api(step.action === 'setsCharge' || step.action === 'paysByPhone' ? 'vikram' : 'anita');
  const orderOf = async (table: Table) => (await api.get(`/api/v1/orders/${TABLES[table]}`)).body;
  // Refused by the main PC, the action made nothing: not done.
  const said = (what: string, reply: { status: number; body: any }) => {
    if (reply.status < 300) {
      t.acted = true;
      t.notes.push(what);
    } else notDone(t, `${what} refused: ${reply.body?.error?.message ?? reply.status}`);
  };
  switch (step.action) {
    case 'addsDish': {
      const order = await orderOf(step.table!);
      const added = await api.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
      said('added', added);
      if (added.status === 200) said('sent', await api.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: added.body.version }));
      break;
    }
    case 'takesBack': {
      const order = await orderOf(step.table!);
      if (!order.bill) return void t.notes.push('no bill to take back');
      said('taken back', await api.post(`/api/v1/bills/${order.bill.id}/add-items`, {}));
      break;
    }
    case 'paysByPhone': {
      const order = await orderOf(step.table!);
      if (!order.bill) return void t.notes.push('no bill to pay');
      const bill = (await api.get(`/api/v1/bills/${order.bill.id}`)).body;
      const amount = Math.min(step.amountMinor ?? 10000, bill.dueMinor);
      if (amount <= 0) return void t.notes.push('nothing is due');
      said(`paid ${money(amount)}`, await api.post(`/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: amount }] }));
      break;
    }
    case 'merges':
      said('merged', await api.post('/api/v1/orders/merge-tables', { orderIds: [TABLES.T2, TABLES.T9] }));
      break;
    case 'setsCharge': {
      const order = await orderOf('D1');
      said('charge set', await api.post('/api/v1/delivery-fee/override/ord-12', { requestId: randomUUID(), expectedVersion: order.version, newFeeMinor: step.amountMinor, reason: 'Rain on the way' }));
      break;
    }
  }
}

// ---- Every step ----

export async function drive(t: Tills, step: Step): Promise<void> {
  try {
    await driveStep(t, step);
  } catch (error) {
    if (!(error instanceof NotOpen)) throw error;
    t.notes.push(error.message);
  }
}

async function driveStep(t: Tills, step: Step): Promise<void> {
  const held = 'fault' in step && step.fault?.kind === 'held';
  switch (step.kind) {
    case 'pay':
      return pay(t, step, held);
    case 'newQr':
      return newQr(t, step);
    case 'cancelQr':
      return cancelQr(t, step);
    case 'customerClaims':
      return customerClaims(t);
    case 'openCheckout':
      await ensureSettler(t);
      t.acted = (await openCheckout(t, step.table)) !== 'failed';
      return;
    case 'closeCheckout':
      if ((await checkoutOf(t.here).count()) === 0) return void t.notes.push('no checkout is open');
      await closeCheckout(t);
      t.acted = true;
      return;
    case 'makeBill':
    case 'billMerged':
      return makeBill(t, step);
    case 'takeBack':
      return takeBack(t, step);
    case 'newOrder':
      return newOrder(t, step);
    case 'deliveryCharge':
      return deliveryCharge(t, step);
    case 'signOut':
      return signOutHere(t);
    case 'signIn':
      await toSignIn(t);
      await signInAs(t, step.who);
      t.acted = true;
      return;
    case 'expire':
      await t.world.dev('POST', '/dev/sessions/expire');
      t.acted = true;
      sessionEnds(t);
      sessionEnds(t, 'there');
      t.record.sessions.push({ station: 'there', who: 'anita', from: Date.now(), to: null });
      return;
    case 'reload':
      sessionEnds(t);
      t.record.pageLoads.push({ station: 'here', at: Date.now() });
      await t.here.reload();
      t.acted = true;
      await t.here.locator('.signin[aria-label="Login Form"]').waitFor({ timeout: 60_000 });
      return;
    case 'restart':
      sessionEnds(t);
      t.record.pageLoads.push({ station: 'here', at: Date.now() });
      await t.station.restart({ kill: true });
      t.acted = true;
      await t.here.locator('.signin[aria-label="Login Form"]').waitFor({ timeout: 60_000 });
      return;
    case 'record':
      if (step.state === 'mended') t.world.mendRecord('here');
      else t.world.breakRecord(step.state);
      t.acted = true;
      return;
    case 'otherRestart': {
      // With no page of it open the kill reaches nothing: not done, no fault injected.
      const open = /e2e-harness/.test(t.there.url());
      await t.station.other.restart({ kill: true });
      if (!open) return notDone(t, 'no page of it is open');
      t.acted = true;
      return otherPageBack(t);
    }
    case 'otherReload':
      if (!/e2e-harness/.test(t.there.url())) return void t.notes.push('no page of it is open');
      await t.there.reload();
      t.acted = true;
      return otherPageBack(t);
    case 'otherRecord':
      if (step.state === 'mended') t.world.mendRecord('there');
      else t.world.breakRecord(step.state, 'there');
      t.acted = true;
      return;
    case 'pause': {
      t.acted = true;
      const until = Date.now() + step.ms;
      while (Date.now() < until) {
        await sleep(Math.min(2500, until - Date.now()));
        await noticeSignedOut(t);
        t.record.sights.push(await look(t.here, 'here', t.step, t.who));
      }
      return;
    }
    case 'other':
      return other(t, step);
    case 'endHold':
      return endHold(t, step);
    case 'decide':
      return decide(t, step);
    case 'write':
      return write(t, step);
    case 'otherWrite':
      return otherWrite(t, step);
    case 'riderCash':
      return riderCash(t, step);
    case 'appAccept':
      return appAccept(t, step);
    case 'openShift':
      return openShiftStep(t, step);
    case 'saveCustomer':
      return saveCustomer(t, step);
    case 'addWaiting':
      return addWaiting(t, step);
    case 'whatsApp':
      return whatsAppStep(t, step);
    case 'seatBooking':
      return seatBooking(t, step);
    case 'shareTable':
      return shareTableStep(t, step);
    case 'kitchen':
      return kitchenStep(t, step);
  }
}

/**
 * At the end, the other till: Anita opens its screen again, and its watch
 * looks after what its record keeps for two of its rounds and more; what she
 * is shown to acknowledge she presses once it has been recorded as seen.
 */
export async function settleOther(t: Tills, settledMs = 30_000): Promise<void> {
  if (t.world.owedFile('there').entries.length === 0) return;
  await openOther(t, 'T7');
  await t.there.locator('.order-card__number').waitFor({ timeout: WAIT }).catch(() => undefined);
  const start = Date.now();
  const open = () => t.world.owedFile('there').entries.filter((e) => e.kind === 'payment' && e.state !== 'refused' && e.by?.id === STAFF.anita.id);
  while (Date.now() - start < settledMs) {
    await sleep(1500);
    t.record.sights.push(await look(t.there, 'there', t.step, 'anita'));
    const seen = t.there.getByRole('button', { name: /^(OK|Seen)$/ });
    if ((await seen.count()) > 0) {
      t.record.seens.push({ station: 'there', at: Date.now() });
      await seen.first().click().catch(() => undefined);
      continue;
    }
    if (open().length > 0 && (await decideStopped(t, 'there', t.there, 'anita', null))) continue;
    const repeat = t.there.getByRole('button', { name: 'Send the same payment again' });
    if (open().length > 0 && (await repeat.count()) > 0 && !(await repeat.first().isDisabled())) {
      t.notes.push('anita presses "Send the same payment again" at the other till');
      await repeat.first().click().catch((error) => t.notes.push(`it could not be pressed: ${(error as Error).message.split('\n')[0]}`));
      continue;
    }
    // Two of its watch's rounds with nothing of hers left open.
    if (open().length === 0 && Date.now() - start > 7000) break;
  }
  t.record.sights.push(await look(t.there, 'there', t.step, 'anita'));
  await leaveOther(t);
}

/**
 * At the end: everyone who pressed signs in again, in turn, and the station
 * is given time to settle; what they are shown to acknowledge ("OK", "Seen")
 * they press once it has been recorded as seen.
 */
export async function settle(t: Tills, who: Who, settledMs = 30_000): Promise<void> {
  await toSignIn(t);
  await signInAs(t, who);
  const start = Date.now();
  while (Date.now() - start < settledMs) {
    await sleep(1500);
    t.record.sights.push(await look(t.here, 'here', t.step, t.who));
    const seen = t.here.locator('.notice-dock__notice').getByRole('button', { name: /^(OK|Seen)$/ });
    if ((await seen.count()) > 0) {
      t.record.seens.push({ station: 'here', at: Date.now() });
      await seen.first().click().catch(() => undefined);
      continue;
    }
    const open = t.world.owedFile('here').entries.filter((e) => e.kind === 'payment' && e.state !== 'refused' && e.by?.id === STAFF[who].id);
    if (open.length > 0 && (await decideStopped(t, 'here', t.here, who, null))) continue;
    const repeat = t.here.getByRole('button', { name: 'Send the same payment again' });
    if (open.length > 0 && (await repeat.count()) > 0 && !(await repeat.first().isDisabled())) {
      t.notes.push(`${who} presses "Send the same payment again"`);
      await press(t, repeat.first()).catch((error) => t.notes.push(`it could not be pressed: ${(error as Error).message.split('\n')[0]}`));
      continue;
    }
    // Two of the watch's rounds with nothing of theirs left open and no QR of this station asking too much.
    if (open.length === 0 && Date.now() - start > 7000 && staleHere(t.record, await t.world.snapshot(t.step)).length === 0) break;
  }
}
