// The trial's hands for Bill & pay on merged tables whose bill is taken back
// meanwhile: the press's first answer is lost (the bill made), its repeat is
// held at the main PC for this station alone, and while it waits the other
// till, through its own relay, takes the bill back and may add a dish to the
// other table. The repeat then answers with the bill the first send made, so
// the page must read the order, find no bill, and bill the group again,
// together (rule 4 judges the tables billed apart).

import { randomUUID } from 'node:crypto';
import type { Locator } from 'playwright-core';
import { first, notDone, panelFailure, press, say, signInPage, WAIT, type Tills } from './drivers.ts';
import { MERGED, ROUTES, TABLES, type Step } from './steps.ts';

/** How long the repeat waits at the main PC: the other till's few requests come first, on a busy machine too. */
const HOLD_MS = 4000;

const CHECKING = /Checking by sending the same request again/;

/**
 * Presses Bill & pay and makes the other till take the bill back while the
 * repeat is held; true when the checkout came after it. A take-back that
 * could not come before the repeat was let go is a story that did not come
 * about: the step is not done.
 */
export async function billedWhileTakenBack(t: Tills, step: Extract<Step, { kind: 'billMerged' }>, billAndPay: Locator, box: Locator): Promise<boolean> {
  const other = MERGED.find((x) => x !== step.table)!;
  // Signed in at the other till before the press: its take-back must fit in the hold.
  const there = await t.world.api('anita', 'there');
  // After the lost answer (armed before the step), the repeat is held; the main PC takes faults in the order they were armed.
  await t.world.arm({ route: 'mergedBill', kind: 'held', holdMs: HOLD_MS, times: 1 }, 'here');
  await press(t, billAndPay);
  t.acted = true;
  // The repeat is at the main PC once no fault of its route is left: the first send made the bill, the repeat waits.
  let before = Date.now();
  const held = async () => {
    const asked = Date.now();
    const left = ((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === ROUTES.mergedBill[1]);
    if (left) before = asked;
    return !left;
  };
  if ((await first([held], 15_000)) < 0) {
    notDone(t, 'the press and its repeat did not reach the main PC in 15 s');
    return false;
  }
  // Why the story did not come about, if it did not.
  let missed: string | null = null;
  let dish = '';
  try {
    const orderOf = async (id: string) => (await there.get(`/api/v1/orders/${encodeURIComponent(id)}`)).body as { id: string; version: number; bill?: { id: string } | null };
    const pressed = await orderOf(TABLES[step.table]);
    const back = pressed.bill ? await there.post(`/api/v1/bills/${encodeURIComponent(pressed.bill.id)}/add-items`, {}) : null;
    if (!back || back.status >= 300) missed = back ? `its take-back refused: ${back.body?.error?.message ?? back.status}` : 'no bill to take back: the first send made none';
    else if (step.meanwhile?.addsDish) {
      const order = await orderOf(TABLES[other]);
      const added = await there.post(`/api/v1/orders/${encodeURIComponent(order.id)}/items`, { requestId: randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
      const sent = added.status === 200 ? await there.post(`/api/v1/orders/${encodeURIComponent(order.id)}/send`, { expectedVersion: added.body.version }) : added;
      dish = sent.status < 300 ? `, added a dish to ${other} and sent it` : ` (its dish for ${other} refused: ${sent.body?.error?.message ?? sent.status})`;
    }
  } catch (error) {
    missed = `the other till stopped: ${(error as Error).message.split('\n')[0]}`;
  }
  const late = Date.now() - before - HOLD_MS;
  if (!missed && late >= 0) missed = `the other till was done ${(late / 1000).toFixed(1)} s after the repeat was let go`;
  if (!missed) t.notes.push(`the other till took the bill back${dish} while the repeat was held (done ${(-late / 1000).toFixed(1)} s before it was let go)`);
  // The page shows what the repeat, the read of the order and a new request came to.
  const settled = async () => {
    const text = await say(panelFailure(t.here));
    return text !== '' && !CHECKING.test(text);
  };
  const shown = await first([box, settled, signInPage(t.here)], HOLD_MS + WAIT);
  if (shown === 1) t.notes.push(`the panel says: ${await say(panelFailure(t.here))}`);
  if (shown < 0) t.notes.push('no outcome on the screen');
  if (missed) notDone(t, missed);
  return shown === 0;
}
