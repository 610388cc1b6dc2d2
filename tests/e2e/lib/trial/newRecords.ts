// The trial's hands for writes that make a new record and carry nothing of
// their own: a customer saved to the book from an order's customer dialog,
// and a party added to the waiting list. `meanwhile` (while the main PC holds
// the press) the other till makes the same record through its own relay, so
// that it looks like this press's. A press the dialog says failed is pressed
// again once, as a cashier would. What each press was told is judged by rule
// 7 against the records like the typed one at the main PC (writeRules.ts,
// newRecordRule).

import type { Locator } from 'playwright-core';
import { closeDialogs, ensureSettler, first, gone, panel, press, signInPage, sleep, tab, toFloor, toTable, WAIT, type Tills } from './drivers.ts';
import type { NewRecordPress } from './record.ts';
import { saysNotMade } from './writeRules.ts';
import { ROUTES, type Step } from './steps.ts';

let made = 0;
const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/gu, '');
const words = (found: Locator) => found.allTextContents().then(
  (list) => list.map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' '),
  () => '',
);

interface Press {
  t: Tills;
  step: Extract<Step, { kind: 'saveCustomer' | 'addWaiting' }>;
  record: NewRecordPress;
  dialog: Locator;
  button: () => Locator;
  busy: () => Promise<boolean>;
  count: () => Promise<number>;
  other: () => Promise<boolean>;
}

/** The press (and once more after a failure), its fault armed right before it, the other till's same record made while it is held. */
async function pressFor(p: Press): Promise<void> {
  const { t, step, record, dialog } = p;
  (t.record.newRecords ??= []).push(record);
  const said = dialog.locator('[role=alert], .error-text');
  // For this station's requests alone: the other till's same write, through its own relay, never meets it.
  if (step.fault) await t.world.arm(step.fault, 'here');
  const route = ROUTES[step.kind === 'saveCustomer' ? 'customerSave' : 'waitingAdd'][1];
  for (let i = 0; i < 2; i += 1) {
    const pressed = Date.now();
    // The page's write as it leaves for the relay (asking the main PC over and over would slow what it waits for).
    const sent = t.here.waitForRequest((r) => r.method() === 'POST' && new URL(r.url()).pathname === route, { timeout: 15_000 }).catch(() => null);
    await press(t, p.button());
    t.acted = true;
    if (i === 0 && step.meanwhile) {
      if ((await sent) === null) t.notes.push('the press was not sent in 15 s');
      else t.notes.push(`sent after ${Date.now() - pressed} ms`);
      // Held at the main PC by then.
      await sleep(1500);
      const ok = await p.other();
      record.others += ok ? 1 : 0;
      record.other = ok ? 'made the same' : 'refused';
      t.notes.push(`the other till makes the same record: ${record.other}`);
    }
    if (i === 0 && step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 3000 - Date.now()));
    const outcome = await first([signInPage(t.here), gone(dialog), async () => (await said.count()) > 0 && !(await p.busy())], WAIT);
    await sleep(500);
    const text = outcome === 0 || outcome < 0 ? null : outcome === 1 ? '' : await words(said);
    record.presses.push({ text, own: Math.max(0, (await p.count()) - record.others) });
    t.notes.push(`${text === null ? 'no outcome shown' : text ? `the dialog says: ${text}` : 'done, the dialog gone'}; records like it: ${record.presses.at(-1)!.own} of this till${record.others ? `, ${record.others} of the other` : ''}`);
    if (text === null || !saysNotMade(text) || (await p.button().count()) === 0) return;
    if (i === 0) t.notes.push('pressed again');
  }
}

export async function saveCustomer(t: Tills, step: Extract<Step, { kind: 'saveCustomer' }>): Promise<void> {
  await ensureSettler(t);
  made += 1;
  const name = `Book Guest ${made}`;
  const phone = `98451${String(made).padStart(5, '0')}`;
  await toTable(t, step.table);
  await panel(t.here).getByRole('button', { name: /^(Choose a saved customer|Change the customer)$/ }).first().click({ timeout: WAIT });
  const book = t.here.getByRole('dialog', { name: 'Choose customer' });
  // The book's own search is over before the fault goes on.
  const searched = t.here.waitForResponse((r) => r.url().includes(`/api/v1/customers?search=${phone}`), { timeout: 10_000 }).catch(() => undefined);
  await book.getByLabel('Search customers').fill(phone, { timeout: WAIT });
  await searched;
  await book.getByRole('button', { name: 'New customer' }).click({ timeout: WAIT });
  const dialog = t.here.getByRole('dialog', { name: 'New customer' });
  await dialog.locator('#cust-name').fill(name, { timeout: WAIT });
  await dialog.locator('#cust-phone').fill(phone, { timeout: WAIT });
  const save = () => dialog.getByRole('button', { name: 'Save customer' });
  await pressFor({
    t,
    step,
    record: { step: t.step, what: 'customer', label: `${name} · ${phone}`, presses: [], others: 0, other: null },
    dialog,
    button: save,
    busy: async () => (await save().count()) > 0 && (await save().isDisabled()),
    count: async () => ((await t.world.dev('GET', '/dev/customers')) as { name: string; phone: string | null }[]).filter((c) => c.name === name && digits(c.phone) === phone).length,
    other: async () => (await (await t.world.api(t.who!, 'there')).post('/api/v1/customers', { name, phone })).status < 300,
  });
  await closeDialogs(t);
}

export async function addWaiting(t: Tills, step: Extract<Step, { kind: 'addWaiting' }>): Promise<void> {
  await ensureSettler(t);
  made += 1;
  const name = `Party ${made}`;
  await toFloor(t);
  if (t.look === 'modern') await t.here.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Reservations', exact: true }).click({ timeout: WAIT });
  else await t.here.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Reservations/ }).click({ timeout: WAIT });
  await t.here.getByRole('region', { name: 'Waiting list' }).getByRole('button', { name: 'Add guests' }).click({ timeout: WAIT });
  const dialog = t.here.getByRole('dialog', { name: 'Add guests to the waiting list' });
  await dialog.getByLabel('How many guests').fill(String(step.guests), { timeout: WAIT });
  await dialog.getByLabel('Name (optional)').fill(name, { timeout: WAIT });
  const add = () => dialog.getByRole('button', { name: /^(Add to the list|Add again|Try again)$/ }).last();
  await pressFor({
    t,
    step,
    record: { step: t.step, what: 'waiting', label: `${name} · ${step.guests} guests`, presses: [], others: 0, other: null },
    dialog,
    button: add,
    busy: async () => (await dialog.getByRole('button', { name: 'Adding…' }).count()) > 0,
    count: async () => ((await t.world.dev('GET', '/dev/waiting')) as { guestName: string; partySize: number }[]).filter((w) => w.guestName === name && w.partySize === step.guests).length,
    other: async () => (await (await t.world.api(t.who!, 'there')).post('/api/v1/waiting', { guestName: name, phone: '', partySize: step.guests, notes: '' })).status < 300,
  });
  await closeDialogs(t);
  // Back where the other steps begin.
  if (t.look === 'modern') await toFloor(t);
  else await tab(t, 'Dine-in').catch(() => undefined);
}
