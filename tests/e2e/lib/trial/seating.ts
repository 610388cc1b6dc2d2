// The trial's hands for two writes of the tables: T11's booking seated by a
// new order (T11 tapped, "Seat … & start order", "Start order"; the booking
// marked seated once the order is made), and T5's table shared by a name
// typed ("Share Table", OK). `meanwhile` (while the main PC holds the press)
// the other till, through its own relay, marks the booking seated or opens
// an order on T11, or shares the same table by the same name. What the
// screen said is judged by rule 7 (writeRules.ts, seatRule and shareRule).

import { randomUUID } from 'node:crypto';
import { closeDialogs, ensureCashier, first, gone, notDone, panel, press, say, signInPage, sleep, tab, toFloor, WAIT, type Tills } from './drivers.ts';
import type { DevOrder, SeatPress, SharePress } from './record.ts';
import { ROUTES, WRITE_ORDERS, type Route, type Step } from './steps.ts';
import { toOrder } from './writes.ts';
import { writeWord } from './writeRules.ts';

const T11 = { name: 'T11', id: 't-hall-11' };

interface DevBooking {
  id: string;
  tableId: string;
  customerName: string;
  status: string;
  orderId: string | null;
}

const devOrders = async (t: Tills) => (await t.world.dev('GET', '/dev/orders')) as DevOrder[];
const devBookings = async (t: Tills) => (await t.world.dev('GET', '/dev/bookings')) as DevBooking[];

/** Once the press is at the main PC: its fault, armed for this station alone, taken. */
async function reached(t: Tills, route: Route): Promise<void> {
  const taken = async () => !((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === ROUTES[route][1]);
  if ((await first([taken], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
}

/** Words of an alert, on its way to an outcome while it says it is checking. */
const settled = (text: string) => !/Checking|being checked|…$/.test(text);

export async function seatBooking(t: Tills, step: Extract<Step, { kind: 'seatBooking' }>): Promise<void> {
  await ensureCashier(t);
  const booking = (await devBookings(t)).find((b) => b.tableId === T11.id && b.status === 'booked');
  if (!booking) return notDone(t, 'T11 has no booking to seat');
  const busy = (await devOrders(t)).find((o) => o.status === 'open' && o.tableName === T11.name);
  if (busy) return notDone(t, `T11 has order #${busy.orderNumber}: its booking is not offered`);
  await toFloor(t);
  await tab(t, 'Dine-in');
  await t.here.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${T11.name}\\b`) }).click({ timeout: WAIT });
  const reserved = t.here.getByRole('dialog', { name: `${T11.name} is reserved` });
  if ((await first([reserved, signInPage(t.here)], WAIT)) !== 0) return notDone(t, 'the tap did not say T11 is reserved');
  await press(t, reserved.getByRole('button', { name: /^Seat .* & start order$/ }));
  const dialog = t.here.getByRole('dialog', { name: new RegExp(` · ${T11.name}$`) });
  const start = dialog.getByRole('button', { name: 'Start order' });
  if ((await first([start], WAIT)) < 0) return notDone(t, 'no Start order offered');
  const before = new Set((await devOrders(t)).map((o) => o.id));
  const record: SeatPress = { step: t.step, bookingId: booking.id, table: T11.name, text: '', orders: [], status: 'booked', seatedWith: null, otherOrder: null, other: null };
  (t.record.seats ??= []).push(record);
  // Its fault for this station's requests alone: the other till's write, through its own relay, never meets it.
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await press(t, start);
  t.acted = true;
  if (step.meanwhile) {
    await reached(t, step.fault?.route ?? 'seat');
    const there = await t.world.api('vikram', 'there');
    if (step.meanwhile === 'seats') {
      const reply = await there.post(`/api/v1/reservations/${encodeURIComponent(booking.id)}/status`, { status: 'seated' });
      record.other = reply.status < 300 ? 'marked it seated' : `refused: ${reply.status}`;
    } else {
      const reply = await there.post('/api/v1/orders', { requestId: randomUUID(), orderType: 'dine_in', tableId: T11.id, guests: 2 });
      if (reply.status < 300) record.otherOrder = (reply.body as { id: string }).id;
      record.other = reply.status < 300 ? `opened order #${(reply.body as { orderNumber: number }).orderNumber} on T11` : `refused: ${reply.status}`;
    }
    t.notes.push(`the other till ${record.other}`);
  }
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 3000 - Date.now()));
  // The press ends with the new-order dialog's words, or the order opened and the booking's seating said or settled.
  const seatAlert = t.here.locator('.classic__seat[role=alert], .modern__seat[role=alert]');
  // Its words, without its buttons.
  const seatWords = seatAlert.locator('span').first();
  const dialogWords = dialog.locator('[role=alert], .error-text');
  const opened = panel(t.here).locator('.order-card__title', { hasText: T11.name });
  const bookingNow = async () => (await devBookings(t)).find((b) => b.id === booking.id)!;
  let text: string | null = null;
  // The order open with nothing said for long after its seated write could have failed: said seated, whatever the booking holds.
  let openedAt = 0;
  const silent = async () => {
    if ((await opened.count()) === 0) return false;
    openedAt ||= Date.now();
    return (await bookingNow()).status !== 'booked' || Date.now() - openedAt > 15_000;
  };
  for (const until = Date.now() + WAIT; Date.now() < until; ) {
    const seen = await first([signInPage(t.here), seatAlert, dialogWords, silent], until - Date.now());
    if (seen === 0) break;
    if (seen === 1 || seen === 2) {
      const words = await say(seen === 1 ? seatWords : dialogWords);
      if (!settled(words)) {
        await sleep(500);
        continue;
      }
      text = words;
      break;
    }
    if (seen === 3) {
      // Seated (or silent): a failure of its write would show in a moment.
      text = (await first([seatAlert], 2000)) === 0 ? await say(seatWords) : '';
      break;
    }
    text = 'no outcome showed';
    break;
  }
  // A plain failure of the seated write: the person presses "Try again" once (it meets the fault again when it is twice).
  if (text && (await seatAlert.count()) > 0 && writeWord(text) === 'failed' && !/already/.test(text)) {
    t.notes.push(`the screen says: ${text}; Try again`);
    await seatAlert.getByRole('button', { name: 'Try again' }).click({ timeout: WAIT });
    await first([gone(seatAlert), async () => (await say(seatWords)) !== text], 10_000);
    await sleep(1000);
    text = (await seatAlert.count()) > 0 ? await say(seatWords) : '';
  }
  record.text = text;
  const now = await bookingNow();
  record.status = now.status;
  record.seatedWith = now.orderId;
  record.orders = (await devOrders(t)).filter((o) => !before.has(o.id) && o.tableName === T11.name && o.id !== record.otherOrder).map((o) => o.id);
  t.notes.push(`${text === null ? 'the session ended' : text ? `the screen says: ${text}` : 'seated'}; the booking is ${now.status}${now.orderId ? ` by ${now.orderId}` : ''}; orders made on T11: ${record.orders.join(', ') || 'none'}`);
  // What was said read, the person dismisses it.
  const dismiss = seatAlert.getByRole('button', { name: 'Dismiss' });
  if ((await dismiss.count()) > 0) await dismiss.first().click({ timeout: 5000 }).catch(() => undefined);
  await closeDialogs(t);
}

/** Active tables of a name at the main PC, read through the other station (where no fault of this one's meets it). */
async function tablesNamed(t: Tills, name: string): Promise<string[]> {
  const api = await t.world.api('vikram', 'there');
  const floors = ((await api.get('/api/v1/floors?kind=all')).body ?? []) as { tables: { id: string; name: string; isActive: boolean }[] }[];
  return floors.flatMap((f) => f.tables).filter((x) => x.isActive && x.name.toLowerCase() === name.toLowerCase()).map((x) => x.id);
}

export async function shareTableStep(t: Tills, step: Extract<Step, { kind: 'shareTable' }>): Promise<void> {
  await ensureCashier(t);
  const order = await toOrder(t, WRITE_ORDERS.moveTable);
  const open = t.here.getByRole('button', { name: 'Share Table' });
  if ((await first([open], 10_000)) < 0) return notDone(t, 'no Share Table offered');
  await press(t, open.first());
  const dialog = t.here.getByRole('dialog', { name: 'Share Table' });
  const ok = dialog.getByRole('button', { name: 'OK', exact: true });
  // The floors are read when it opens; OK waits for them.
  if ((await first([async () => (await ok.count()) > 0 && !(await ok.isDisabled())], WAIT)) < 0) return notDone(t, 'the dialog did not read the tables');
  await dialog.getByLabel('Name of the shared table').fill(step.suffix);
  const base = order.tableName ?? '';
  const name = `${base} ${step.suffix}`;
  const record: SharePress = { step: t.step, name, text: '', before: await tablesNamed(t, name), after: [], otherTable: null, other: null };
  if (record.before.length > 0) return notDone(t, `${name} is there already`);
  (t.record.shares ??= []).push(record);
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await press(t, ok);
  t.acted = true;
  if (step.meanwhile) {
    await reached(t, 'share');
    const there = await t.world.api('vikram', 'there');
    const reply = await there.post(`/api/v1/tables/t-hall-${base.slice(1)}/share`, { suffix: step.suffix });
    if (reply.status < 300) record.otherTable = (await tablesNamed(t, name))[0] ?? null;
    record.other = reply.status < 300 ? `shared ${name}` : `refused: ${reply.status}`;
    t.notes.push(`the other till ${record.other}`);
  }
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 3000 - Date.now()));
  const words = dialog.locator('[role=alert], .error-text');
  const working = dialog.getByRole('button', { name: 'Sharing…' });
  const seen = await first([signInPage(t.here), gone(dialog), async () => (await words.count()) > 0 && (await working.count()) === 0], WAIT);
  await sleep(500);
  record.text = seen === 0 ? null : seen === 1 ? '' : seen < 0 ? 'no outcome showed' : await say(words);
  record.after = await tablesNamed(t, name);
  t.notes.push(`${record.text === null ? 'the session ended' : record.text ? `the dialog says: ${record.text}` : 'shared'}; tables named ${name}: ${record.after.join(', ') || 'none'}`);
  await closeDialogs(t);
}
