// The trial's hands for a delivery person's cash: a cash delivery of
// Ramesh's delivered (through the main PC, as his app would), "Received"
// pressed and confirmed at this till, and meanwhile, while the main PC holds
// the press, the other till receiving his cash and a new cash delivery of
// his coming. What was counted is judged by rule 7 (writeRules.ts, riderRule).

import { randomUUID } from 'node:crypto';
import { ensureSettler, first, gone, press, say, signInPage, sleep, tab, toFloor, WAIT, type Tills } from './drivers.ts';
import { money, type RiderPress } from './record.ts';
import { ROUTES, type Step } from './steps.ts';
import { writeWord } from './writeRules.ts';

const RAMESH = 'rider-1';
let deliveries = 0;

type Api = Awaited<ReturnType<Tills['world']['api']>>;

/** What Ramesh holds now at the main PC. */
async function held(api: Api): Promise<number> {
  const list = (await api.get('/api/v1/delivery-persons/cash')).body as { deliveryPersonId: string; amountMinor: number }[];
  return list.find((p) => p.deliveryPersonId === RAMESH)?.amountMinor ?? 0;
}

/** A cash delivery of Ramesh's, made at the other till and delivered: the cash he collected. */
async function delivered(t: Tills, api: Api, quantity: number): Promise<number> {
  deliveries += 1;
  const made = await api.post('/api/v1/orders', {
    requestId: randomUUID(),
    orderType: 'delivery',
    customerName: `Kiran ${deliveries}`,
    customerPhone: `98765010${String(deliveries).padStart(2, '0')}`,
    deliveryAddress: '3 Temple Street',
    deliveryPersonId: RAMESH,
    items: [{ menuItemId: 'it-dal-makhani', quantity }],
  });
  if (made.status !== 200) throw new Error(`a delivery for Ramesh: ${made.status} ${JSON.stringify(made.body)}`);
  const before = await held(api);
  for (const status of ['picked_up', 'delivered']) await t.world.dev('POST', `/dev/orders/${made.body.id}/delivery`, { status });
  return (await held(api)) - before;
}

/** The amount a press's words tell to count ("count ₹500.00 from Ramesh"), or that say his cash was received. */
function toldToCount(text: string): number | null {
  const count = /count (₹[\d,]+\.\d\d)/.exec(text) ?? /(₹[\d,]+\.\d\d) was received/.exec(text);
  return count ? Number(count[1].replace(/[₹,]/g, '')) * 100 : null;
}

export async function riderCash(t: Tills, step: Extract<Step, { kind: 'riderCash' }>): Promise<void> {
  await ensureSettler(t);
  const api = await t.world.api('vikram');
  const record: RiderPress = { step: t.step, beforeMinor: await held(api), deliveredMinor: [], counted: [], afterMinor: 0, text: '' };
  (t.record.riders ??= []).push(record);
  record.deliveredMinor.push(await delivered(t, api, 1));
  const confirmed = await held(api);
  // His cash, where the till shows it: the Delivery tab (Classic) or the Orders page (Modern).
  await toFloor(t);
  if (t.look === 'modern') await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Orders', exact: true }).click({ timeout: WAIT });
  else await tab(t, 'Takeaway').then(() => tab(t, 'Delivery'));
  const panel = t.here.getByRole('region', { name: 'Cash with delivery persons' });
  const ramesh = panel.locator('.rider-cash__pill', { hasText: 'Ramesh' });
  if ((await first([ramesh.filter({ hasText: money(confirmed) })], WAIT)) < 0) {
    record.afterMinor = await held(api);
    return void t.notes.push(`Ramesh's ${money(confirmed)} is not shown: ${await say(ramesh)}`);
  }
  let question = '';
  t.here.once('dialog', (dialog) => {
    question = dialog.message();
    // The page's own handler may have accepted it first.
    void dialog.accept().catch(() => undefined);
  });
  // Its fault goes on the main PC right before the press (the reads above must not meet it).
  if (step.fault) await t.world.arm(step.fault);
  const pressed = Date.now();
  await press(t, ramesh.getByRole('button', { name: 'Received' }));
  t.acted = true;
  // Working on it: Received held until its answer.
  await first([async () => (await ramesh.getByRole('button', { name: 'Received' }).isDisabled().catch(() => true))], 2000);
  if (step.meanwhile) {
    // While the main PC holds the press (once it reached the main PC: the other till's Received must not meet its fault):
    // the other till receives what he holds, and a new cash delivery of his comes.
    const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === ROUTES.riderReceive[1]);
    if ((await first([reached], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
    const seen = await held(api);
    const reply = await api.post(`/api/v1/delivery-persons/${RAMESH}/cash/receive`, {});
    if (reply.status < 300) record.counted.push({ by: 'vikram', amountMinor: seen, how: 'received at the other till' });
    t.notes.push(reply.status < 300 ? `vikram received ${money(seen)}` : `vikram: refused: ${reply.status}`);
    record.deliveredMinor.push(await delivered(t, api, 2));
  }
  // The press ends when the panel no longer works on it (Received offered again, the pill gone, or words said), once the main PC let it go.
  // (The hold starts when the request reaches the main PC, after the question and a read: a busy machine takes seconds.)
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 5000 - Date.now()));
  const words = panel.locator('[role=alert], .error-text, .may-have-recorded');
  const received = ramesh.getByRole('button', { name: 'Received' });
  const outcome = await first([signInPage(t.here), words, gone(ramesh), async () => (await received.count()) > 0 && (await received.isEnabled().catch(() => false))], WAIT);
  await sleep(1500);
  const text = (await words.allTextContents().catch(() => [] as string[])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
  record.text = text;
  record.afterMinor = await held(api);
  const asked = /₹[\d,]+\.\d\d/.exec(question)?.[0] ?? money(confirmed);
  t.notes.push(`asked "${question}"; ${outcome === 0 ? 'the session ended' : text ? `the panel says: ${text}` : 'no words'}; Ramesh held ${money(record.beforeMinor)}, got ${record.deliveredMinor.map(money).join(' and ')}, holds ${money(record.afterMinor)}`);
  if (outcome === 0) return;
  const told = toldToCount(text);
  const shown = text ? writeWord(text) : 'done';
  if (told !== null) record.counted.push({ by: t.who!, amountMinor: told, how: `told: ${text}` });
  else if (shown === 'done') record.counted.push({ by: t.who!, amountMinor: Number(asked.replace(/[₹,]/g, '')) * 100, how: `confirmed ${asked}, shown done` });
}
