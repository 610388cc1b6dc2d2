// The trial's hands at a kitchen screen: a window of this station of its own,
// Ravi signed in (a kitchen-only user is shown the Kitchen display on a
// Cashier PC too), so its requests go through this station's relay and meet
// its faults. A new takeaway with Egg Curry and Dal Makhani is sent; then
// Egg Curry is tapped on to preparing, its ticket's Ready pressed, or a cancel
// request for it stopped or kept. `meanwhile` (while the main PC holds the
// press) another kitchen screen, on the other till through its own relay,
// does the same, or moves it further / decides the other way. What the screen
// said is judged by rule 7 against what the main PC holds (writeRules.ts,
// kitchenRule).

import { randomUUID } from 'node:crypto';
import type { Page } from 'playwright-core';
import { PAGE_ORIGIN } from '../processes.ts';
import { signIn } from '../station.ts';
import { first, notDone, signInPage, sleep, WAIT, type Tills } from './drivers.ts';
import type { DevOrder, KitchenPress } from './record.ts';
import { KITCHEN_DISH, KITCHEN_ROUTES, ROUTES, type Step } from './steps.ts';

type Api = Awaited<ReturnType<Tills['world']['api']>>;
type Action = KitchenPress['action'];

const RANK: Record<string, number> = { sent: 0, preparing: 1, ready: 2, served: 3 };
const ASKED: Record<Action, string> = { line: 'preparing', ticket: 'ready', accept: 'accepted', reject: 'rejected' };
let made = 0;
const enc = encodeURIComponent;

/** What the main PC holds of the order: its dish's step (the ticket's lowest), or the cancel request's status. */
async function holds(t: Tills, orderId: string, action: Action, changeId?: string): Promise<string> {
  const order = ((await t.world.dev('GET', '/dev/orders')) as DevOrder[]).find((o) => o.id === orderId);
  if (!order) return 'unknown';
  if (action === 'accept' || action === 'reject') return order.changes?.find((c) => c.id === changeId)?.status ?? 'none';
  const lines = order.lines.filter((l) => l.status !== 'cancelled' && (action === 'ticket' || l.itemName === KITCHEN_DISH));
  return lines.reduce((low, l) => ((RANK[l.status] ?? -1) < (RANK[low] ?? 9) ? l.status : low), 'served');
}

/** The order's subtotal and what is left of the dish. */
async function moneyOf(api: Api, orderId: string): Promise<{ subtotal: number; dishMinor: number; dishLeft: number }> {
  const order = (await api.ok('GET', `/api/v1/orders/${enc(orderId)}`)) as {
    subtotalMinor: number;
    items: { itemName: string; quantity: number; status: string; lineTotalMinor: number }[];
  };
  const live = order.items.filter((l) => l.itemName === KITCHEN_DISH && l.status !== 'cancelled');
  return { subtotal: order.subtotalMinor, dishMinor: live.reduce((a, l) => a + l.lineTotalMinor, 0), dishLeft: live.reduce((a, l) => a + l.quantity, 0) };
}

/** The kitchen screen kept open through a history, one per station (its start-up is the slow part). */
const screens = new WeakMap<object, Page>();

/** A kitchen screen of this station: a window of its own, Ravi signed in. */
async function kitchenPage(t: Tills): Promise<Page> {
  let page = screens.get(t.station);
  if (!page || page.isClosed()) {
    page = await t.station.newPage();
    screens.set(t.station, page);
    await page.goto(`${PAGE_ORIGIN}/`);
  }
  const heading = page.getByRole('heading', { name: 'Kitchen', exact: true });
  if ((await first([heading, signInPage(page)], WAIT)) !== 0) {
    await signIn(page, 'u-kitchen');
    await heading.waitFor({ timeout: WAIT });
  }
  return page;
}

/** At the end of a history: its kitchen screen closed. */
export async function closeKitchen(station: object): Promise<void> {
  await screens.get(station)?.context().close().catch(() => undefined);
  screens.delete(station);
}

export async function kitchenStep(t: Tills, step: Extract<Step, { kind: 'kitchen' }>): Promise<void> {
  const { action } = step;
  const cashier = await t.world.api('vikram', 'there');
  const other = await t.world.api('ravi', 'there');
  made += 1;
  // The order is made and sent as another till would, before any fault is armed.
  const order = await cashier.ok('POST', '/api/v1/orders', {
    requestId: randomUUID(),
    orderType: 'takeaway',
    customerName: `Kitchen Guest ${made}`,
    items: [
      { menuItemId: 'it-egg-curry', quantity: 1 },
      { menuItemId: 'it-dal-makhani', quantity: 1 },
    ],
  });
  const sent = (await cashier.ok('POST', `/api/v1/orders/${enc(order.id)}/send`, { expectedVersion: order.version })).order as { version: number; orderNumber: number };
  const tickets = (await other.ok('GET', '/api/v1/kitchen/tickets?recentMinutes=30')) as { id: string; orderNumber: number; ticketNumber: number; lines: { id: string; itemName: string }[] }[];
  const ticket = tickets.find((k) => k.orderNumber === sent.orderNumber);
  if (!ticket) return notDone(t, `no kitchen ticket for order #${sent.orderNumber}`);
  const dish = ticket.lines.find((l) => l.itemName === KITCHEN_DISH)!;
  if (action !== 'line') for (const line of ticket.lines) await other.ok('POST', `/api/v1/kitchen/lines/${enc(line.id)}/status`, { status: 'preparing' });
  let change: { id: string } | null = null;
  if (action === 'accept' || action === 'reject') {
    const now = await cashier.ok('GET', `/api/v1/orders/${enc(order.id)}`);
    const history = await cashier.ok('GET', `/api/v1/orders/${enc(order.id)}/items/${enc(dish.id)}/history`);
    await cashier.ok('POST', `/api/v1/orders/${enc(order.id)}/items/${enc(dish.id)}/change`, { requestId: randomUUID(), expectedVersion: now.version, quantity: 0, seen: history.stages });
    change = ((await other.ok('GET', '/api/v1/kitchen/changes')) as { id: string; lineId: string }[]).find((c) => c.lineId === dish.id) ?? null;
    if (!change) return notDone(t, `no cancel request for ${KITCHEN_DISH} of order #${sent.orderNumber}`);
  }
  const before = action === 'accept' || action === 'reject' ? await moneyOf(cashier, order.id) : null;

  const page = await kitchenPage(t);
  const card = page.getByRole('article', { name: `Ticket ${ticket.ticketNumber}` });
  const request = page.locator('.kcancel', { hasText: `· #${sent.orderNumber} ·` });
  const button =
    action === 'line'
      ? card.getByRole('button', { name: new RegExp(KITCHEN_DISH) })
      : action === 'ticket'
        ? card.getByRole('button', { name: 'Ready', exact: true })
        : request.getByRole('button', { name: action === 'accept' ? 'Stopped — cancel it' : 'Already made — keep it' });
  if ((await first([button], WAIT)) < 0) return notDone(t, 'the kitchen screen does not show it');
  const record: KitchenPress = { step: t.step, action, asked: ASKED[action], text: '', held: '', other: null };
  (t.record.kitchens ??= []).push(record);
  // Its fault for this station's requests alone: the other kitchen screen, at the other till, never meets it.
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await button.click({ timeout: WAIT });
  t.acted = true;
  if (step.meanwhile) {
    // Once the press is at the main PC (its fault taken), the other kitchen screen acts.
    const path = ROUTES[KITCHEN_ROUTES[action]][1];
    const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === path);
    if ((await first([reached], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
    const same = step.meanwhile === 'same';
    const calls: [string, unknown][] =
      action === 'line'
        ? [[`/api/v1/kitchen/lines/${enc(dish.id)}/status`, { status: same ? 'preparing' : 'ready' }]]
        : action === 'ticket'
          ? [[`/api/v1/kitchen/tickets/${enc(ticket.id)}/status`, { status: 'ready' }], ...(same ? [] : ([[`/api/v1/kitchen/tickets/${enc(ticket.id)}/status`, { status: 'served' }]] as [string, unknown][]))]
          : [[`/api/v1/kitchen/changes/${enc(change!.id)}/resolve`, { decision: (action === 'accept') === same ? 'accept' : 'reject', note: 'At the other screen' }]];
    const replies = [];
    for (const [to, body] of calls) replies.push((await other.post(to, body)).status);
    const what = action === 'line' ? (same ? 'preparing' : 'ready') : action === 'ticket' ? (same ? 'ready' : 'served') : (action === 'accept') === same ? 'accepted' : 'rejected';
    record.other = replies.every((s) => s < 300) ? what : null;
    t.notes.push(`another kitchen screen: ${what} (${replies.join(', ')})`);
  }
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 3000 - Date.now()));
  // The press ends when its card or request is no longer waiting for it.
  const waiting = action === 'accept' || action === 'reject' ? async () => (await request.getByRole('button', { disabled: true }).count()) > 0 : async () => (await card.getAttribute('aria-busy', { timeout: 1000 }).catch(() => null)) === 'true';
  await sleep(300);
  const outcome = await first([signInPage(page), async () => !(await waiting())], WAIT);
  await sleep(1000);
  const words = page.locator('.kitchen__error');
  record.text = outcome === 0 ? null : (await words.allTextContents().catch(() => [] as string[])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
  record.held = await holds(t, order.id, action, change?.id);
  if (before) {
    const after = await moneyOf(cashier, order.id);
    record.money = { beforeMinor: before.subtotal, dishMinor: before.dishMinor, afterMinor: after.subtotal, dishLeft: after.dishLeft };
  }
  // Its session ended under it (every session ended at the main PC): refused there, not done.
  if (outcome === 0) notDone(t, 'the kitchen screen\'s session ended');
  t.notes.push(`${outcome === 0 ? 'the session ended' : record.text ? `the screen says: ${record.text}` : 'no failure'}; the main PC holds it ${record.held}`);
}
