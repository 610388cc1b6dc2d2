// The trial's hands for a Food Delivery App order accepted at two tills: a
// new delivery order of the app (made at the main PC, as the app would),
// opened at this till, Ramesh chosen, "Accept and send to kitchen" pressed;
// `meanwhile` (while the main PC holds the press) the other till accepts it
// with Suresh, through its own relay. What the presser was told is judged by
// rule 7 against what the order holds (writeRules.ts, appRule).

import { ensureSettler, first, gone, press, signInPage, sleep, tab, toFloor, WAIT, type Tills } from './drivers.ts';
import type { AppPress } from './record.ts';
import { ROUTES, type Step } from './steps.ts';

const RAMESH = 'rider-1';
const SURESH = 'rider-2';
let made = 0;

type Api = Awaited<ReturnType<Tills['world']['api']>>;

/** What the app order holds now at the main PC: its status, and the delivery person of its till order once accepted. */
async function holds(api: Api, id: string): Promise<Pick<AppPress, 'status' | 'personId' | 'personName'>> {
  const recent = ((await api.get('/api/v1/shop/orders?scope=recent')).body ?? []) as { id: string; status: string; orderId?: string | null }[];
  const now = recent.find((o) => o.id === id);
  if (!now) return { status: 'unknown', personId: null, personName: null };
  if (!now.orderId) return { status: now.status, personId: null, personName: null };
  const order = (await api.get(`/api/v1/orders/${encodeURIComponent(now.orderId)}`)).body as { deliveryPersonId?: string | null; deliveryPersonName?: string | null };
  return { status: now.status, personId: order.deliveryPersonId ?? null, personName: order.deliveryPersonName ?? null };
}

export async function appAccept(t: Tills, step: Extract<Step, { kind: 'appAccept' }>): Promise<void> {
  await ensureSettler(t);
  const api = await t.world.api('vikram');
  made += 1;
  const shop = (await t.world.dev('POST', '/dev/shop-orders', {
    orderType: 'delivery',
    items: [{ menuItemId: 'it-samosa', quantity: 2 }],
    customerName: `App Guest ${made}`,
    customerPhone: `98450 1${String(made).padStart(4, '0')}`,
    address: '7, 1st Cross, Jayanagar',
  })) as { id: string; number: number };
  const record: AppPress = { step: t.step, number: shop.number, text: '', status: 'received', personId: null, personName: null, other: null };
  (t.record.apps ??= []).push(record);
  // Where the till shows waiting app orders: the Delivery tab (Classic) or the Orders page (Modern); the pop-up's OPEN leads there too.
  await toFloor(t);
  if (t.look === 'modern') await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Orders', exact: true }).click({ timeout: WAIT });
  else await tab(t, 'Takeaway').then(() => tab(t, 'Delivery'));
  const popup = t.here.getByRole('alertdialog', { name: 'New Food Delivery App order' });
  const card = t.here.getByRole('button', { name: `Food Delivery App order ${shop.number}: check and accept` });
  if ((await first([popup, card], WAIT)) === 0) await popup.getByRole('button', { name: 'OPEN' }).click({ timeout: WAIT });
  if ((await first([card], WAIT)) < 0) return void t.notes.push(`app order ${shop.number} is not shown`);
  // Its pop-up may come after its card: "Later", so that it does not stand over the dialog.
  if ((await first([popup], 3000)) === 0) await popup.getByRole('button', { name: 'Later' }).click({ timeout: WAIT });
  await card.click({ timeout: WAIT });
  const title = `Food Delivery App order #${shop.number}`;
  const dialog = t.here.getByRole('dialog', { name: title });
  const person = dialog.getByRole('combobox', { name: 'Delivery person' });
  await person.locator('option', { hasText: 'Ramesh' }).waitFor({ state: 'attached', timeout: WAIT });
  await person.selectOption(RAMESH);
  // Its fault goes on the main PC right before the press (the reads above must not meet it), for this station's
  // requests alone: the other till's accept, through its own relay, never meets it.
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await press(t, dialog.getByRole('button', { name: 'Accept and send to kitchen' }));
  t.acted = true;
  if (step.meanwhile) {
    // Once the press is at the main PC (its fault taken), the other till accepts it with Suresh.
    const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === ROUTES.appAccept[1]);
    if ((await first([reached], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
    const there = await t.world.api('vikram', 'there');
    const reply = await there.post(`/api/v1/shop/orders/${encodeURIComponent(shop.id)}/accept`, { deliveryPersonId: SURESH });
    record.other = reply.status < 300 ? 'accepted with Suresh' : `refused: ${reply.status}`;
    t.notes.push(`vikram accepts it with Suresh: ${record.other}`);
  }
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 5000 - Date.now()));
  // The press ends when its dialog (or the one that tells it later, of the same title) says something, or no dialog is left.
  const words = dialog.locator('[role=alert], .error-text, .may-have-recorded');
  const outcome = await first([signInPage(t.here), words, gone(dialog)], WAIT);
  await sleep(1500);
  record.text = (await words.allTextContents().catch(() => [] as string[])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
  Object.assign(record, await holds(api, shop.id));
  t.notes.push(`${outcome === 0 ? 'the session ended' : record.text ? `the dialog says: ${record.text}` : 'no words, no dialog'}; the order is ${record.status}${record.personName ? ` with ${record.personName}` : ''}`);
  if (outcome === 0) record.text = null;
  // Its dialogs closed; one still waiting is taken by the other till, so its pop-up does not stand over later steps.
  for (const name of ['OK', 'Close']) {
    const button = dialog.getByRole('button', { name, exact: true });
    if ((await button.count()) > 0) await button.first().click({ timeout: 5000 }).catch(() => undefined);
  }
  if ((await popup.count()) > 0) await popup.getByRole('button', { name: 'Later' }).click({ timeout: 5000 }).catch(() => undefined);
  if (record.status === 'received') await api.post(`/api/v1/shop/orders/${encodeURIComponent(shop.id)}/reject`, { reason: 'taken at the other till' });
}
