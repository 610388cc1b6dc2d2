// The trial's hands for a shift opened at two screens: the presser's open
// shift closed here first, "Open shift" pressed with an opening cash typed;
// `meanwhile` (while the main PC holds the press) her other screen, at the
// other till through its own relay, opens her shift with ₹500. What the
// screen said is judged by rule 7 against the shifts she has open at the main
// PC (writeRules.ts, shiftOpenRule).

import type { Locator } from 'playwright-core';
import { closeDialogs, ensureSettler, first, gone, notDone, plain, press, signInPage, sleep, WAIT, type Tills } from './drivers.ts';
import type { DevShift, ShiftOpenPress } from './record.ts';
import { ROUTES, STAFF, type Step, type Who } from './steps.ts';

/** What her other screen types. */
export const OTHER_OPENING = 50000;

const openShifts = async (t: Tills, who: Who) =>
  ((await t.world.dev('GET', '/dev/shifts')) as DevShift[]).filter((s) => s.staffId === STAFF[who].id && s.closedAt === null);

/** The shift bar: in the frame (Classic) or in the Operations pop-up (Modern). */
async function bar(t: Tills): Promise<Locator> {
  await closeDialogs(t);
  const group = t.here.getByRole('group', { name: 'Shift' });
  if (t.look === 'modern' && (await group.count()) === 0) await t.here.getByRole('button', { name: /^Operations · / }).click({ timeout: WAIT });
  await group.first().waitFor({ timeout: WAIT });
  return group.first();
}

export async function openShiftStep(t: Tills, step: Extract<Step, { kind: 'openShift' }>): Promise<void> {
  await ensureSettler(t);
  const who = t.who!;
  let shift = await bar(t);
  const close = shift.getByRole('button', { name: 'Close shift' });
  if ((await first([close, shift.getByRole('button', { name: 'Open shift' })], WAIT)) === 0) {
    // Her shift is open: she closes it here first, with the drawer counted as empty.
    await press(t, close);
    const dialog = t.here.getByRole('dialog', { name: 'Close shift' });
    await dialog.getByLabel(/Cash counted in the drawer/).fill('0', { timeout: WAIT });
    await press(t, dialog.getByRole('button', { name: 'Close shift' }));
    const closed = t.here.getByRole('dialog', { name: 'Shift closed' });
    if ((await first([closed, signInPage(t.here)], WAIT)) !== 0) return notDone(t, 'her shift did not close');
    await closed.getByRole('button', { name: 'Done' }).click({ timeout: WAIT });
    t.notes.push('closed her shift first');
    shift = await bar(t);
  }
  const open = shift.getByRole('button', { name: 'Open shift' });
  if ((await first([open], WAIT)) < 0) return notDone(t, 'no Open shift offered');
  await press(t, open);
  const dialog = t.here.getByRole('dialog', { name: 'Open shift' });
  await dialog.getByLabel(/Opening cash/).fill(plain(step.amountMinor), { timeout: WAIT });
  const record: ShiftOpenPress = { step: t.step, who, typedMinor: step.amountMinor, text: '', openMinor: [], other: null };
  (t.record.shiftOpens ??= []).push(record);
  // Its fault for this station's requests alone: her other screen's open, at the other till, never meets it.
  if (step.fault) await t.world.arm(step.fault, 'here');
  const pressed = Date.now();
  await press(t, dialog.getByRole('button', { name: 'Open shift' }));
  t.acted = true;
  if (step.meanwhile) {
    // Once the press is at the main PC (its fault taken), her other screen opens her shift.
    const reached = async () => !((await t.world.dev('GET', '/dev/state')).faults as { path: string }[]).some((f) => f.path === ROUTES.openShift[1]);
    if ((await first([reached], 15_000)) < 0) t.notes.push('the press did not reach the main PC in 15 s');
    const there = await t.world.api(who, 'there');
    const reply = await there.post('/api/v1/shifts', { openingCashMinor: OTHER_OPENING });
    record.other = reply.status < 300 ? 'opened with ₹500' : `refused: ${reply.status}`;
    t.notes.push(`her other screen opens it with ₹500: ${record.other}`);
  }
  if (step.fault?.kind === 'held') await sleep(Math.max(0, pressed + (step.fault.holdMs ?? 0) + 3000 - Date.now()));
  // The press ends when the dialog goes (opened) or says something once no longer "Opening…".
  const words = dialog.locator('[role=alert], .error-text, .field-error');
  const working = dialog.getByRole('button', { name: 'Opening…' });
  const outcome = await first([signInPage(t.here), gone(dialog), async () => (await words.count()) > 0 && (await working.count()) === 0], WAIT);
  await sleep(500);
  record.text = outcome === 0 ? null : (await words.allTextContents().catch(() => [] as string[])).map((x) => x.replace(/\s+/g, ' ').trim()).filter(Boolean).join(' ');
  record.openMinor = (await openShifts(t, who)).map((s) => s.openingCashMinor ?? -1);
  t.notes.push(`${outcome === 0 ? 'the session ended' : record.text ? `the dialog says: ${record.text}` : 'opened'}; her open shifts: ${record.openMinor.map((m) => `₹${m / 100}`).join(', ') || 'none'}`);
  // Gone on with the shift she has. A failure is pressed again once (it checks her shift first), so that the
  // screen knows the shift the main PC holds for the steps after it.
  const go = dialog.getByRole('button', { name: 'Continue with this shift' });
  const again = dialog.getByRole('button', { name: 'Open shift' });
  if (outcome === 2 && (await go.count()) === 0 && (await again.count()) > 0) {
    await press(t, again);
    await first([gone(dialog), go], WAIT);
  }
  if ((await go.count()) > 0) await go.click({ timeout: 5000 }).catch(() => undefined);
  await closeDialogs(t);
}
