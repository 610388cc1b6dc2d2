// One history of the money trial: the restaurant put back to the demo, both
// tills opened, the seed's steps done one after another with the rules that
// must hold throughout checked after each, then every fault cleared, everyone
// who pressed signed in again and the station given time to settle, and all
// six rules checked. A broken rule ends the history with its report.

import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { artifactsDir } from '../paths.ts';
import { openCashierControl, type Station } from '../station.ts';
import { closeKitchen } from './kitchen.ts';
import { drive, noticeSignedOut, settle, settleOther, themeOf, type Tills } from './drivers.ts';
import { generate, lookOf, weightsText, type Weights } from './generator.ts';
import { emptyRecord, type Snapshot, type StationName, type TrialRecord } from './record.ts';
import { atEnd, during, type Broken } from './rules.ts';
import { look } from './screens.ts';
import { faultOf, STAFF, stepText, type Step, type Who } from './steps.ts';
import { World } from './world.ts';
import { snapshotText } from './report.ts';
import { asHappened, storiesOf, type StepOutcome } from './mutants.ts';

export interface HistoryResult {
  seed: number;
  /** Steps whose main action happened (a broken rule ends the history). */
  steps: number;
  /** Faults the main PC applied to a request, and the programs killed and records damaged. */
  faults: number;
  /** Steps whose main action did not happen (the screen was not as expected, or offered nothing to press). */
  undone: number;
  broken: Broken[];
  /** The history step by step, with what each step met. */
  lines: string[];
  /** The report of a broken rule. */
  report: string | null;
  ms: number;
  /** The mutants' stories the history drew, and those it held as it happened (a step not done, a fault not taken, is not in it). */
  drawn: string[];
  stories: string[];
}

/** Screenshots of the last steps, kept in memory and written when a rule breaks. */
const SHOTS_KEPT = 4;

/** How the trial replays one seed. */
export const replayCommand = (seed: number, weights: Weights) => {
  const text = weightsText(weights);
  return `bash scripts/money-trial.sh --seed ${seed}${text ? ` --weights ${text}` : ''}`;
};

/** One history: the seed's steps (or `given` ones, in the seed's look), each checked as it goes, then settled and checked whole. */
export async function runHistory(station: Station, seed: number, weights: Weights, log: (line: string) => void = () => undefined, given?: Step[]): Promise<HistoryResult> {
  const started = Date.now();
  const steps = given ?? generate(seed, weights);
  const drivenLook = lookOf(seed, weights);
  // What a history that broke off left on the stations' disks goes first (no page is open).
  for (const dir of [station.dataDir, station.other.dataDir]) {
    for (const name of ['owed.json', 'owed.tmp']) rmSync(join(dir, name), { recursive: true, force: true });
  }
  await station.reset();
  const record = emptyRecord(Date.now());
  const world = new World(station, record);
  // Every person who may take money has a drawer open; T7 belongs to a customer with credit.
  for (const who of ['anita', 'vikram'] as const) await (await world.api(who)).post('/api/v1/shifts', { openingCashMinor: 0 });
  // The main PC prints the bills and KOTs of every station (a checkout's Print bill and Print KOT go there).
  await world.dev('POST', '/dev/bill-printer', { printerName: 'Counter' });
  const priya = await world.api('priya');
  const t7 = (await priya.get('/api/v1/orders/ord-7')).body;
  await priya.post('/api/v1/orders/ord-7/customer', { expectedVersion: t7.version, customerId: 'cust-3' });

  const here = await station.newPage();
  const there = await station.other.newPage();
  // A wait for something that does not come ends sooner than the file's own default.
  for (const page of [here, there]) page.setDefaultTimeout(30_000);
  const tills: Tills = { station, world, record, here, there, who: null, look: drivenLook, step: -1, notes: [], acted: false, awaiting: { here: null, there: null }, lastPress: 0 };
  for (const [name, page] of [['here', here], ['there', there]] as [StationName, Page][]) {
    // Confirmations are answered yes, questions with what they propose.
    page.on('dialog', (dialog) => void (dialog.type() === 'prompt' ? dialog.accept(dialog.defaultValue()) : dialog.accept()).catch(() => undefined));
    page.on('request', (request) => {
      if (request.method() === 'POST' && /\/api\/v1\/bills\/[^/]+\/upi$/.test(new URL(request.url()).pathname)) record.qrAsks.push({ station: name, at: Date.now() });
      const paying = request.method() === 'POST' ? /\/api\/v1\/bills\/([^/]+)\/payments$/.exec(new URL(request.url()).pathname) : null;
      if (!paying) return;
      let requestId: string | undefined;
      try {
        requestId = JSON.parse(request.postData() ?? '{}').requestId;
      } catch {
        return;
      }
      if (!requestId) return;
      // The press waiting for its request on this bill sent it, also when it is the id of an earlier press that was refused.
      const pressed = tills.awaiting[name];
      if (pressed && pressed.billId === decodeURIComponent(paying[1])) {
        if (!pressed.requestIds.includes(requestId)) pressed.requestIds.push(requestId);
        tills.awaiting[name] = null;
      } else if (record.presses.some((p) => p.requestIds.includes(requestId!))) {
        // An earlier press's payment sent again: its own repeat, a repeat pressed, or one sent at sign-in.
        record.resends.push({ station: name, requestId, at: Date.now() });
      } else {
        record.strays.push({ station: name, requestId, at: Date.now() });
        tills.notes.push(`a payment went out that no press of this history made (${requestId})`);
      }
    });
  }
  // What the main PC answered to each payment: a refusal's words, said in the checkout, tell that press it was not recorded.
  for (const [name, page] of [['here', here], ['there', there]] as [StationName, Page][]) {
    page.on('response', (answer) => {
      const request = answer.request();
      if (request.method() !== 'POST' || !/\/api\/v1\/bills\/[^/]+\/payments$/.test(new URL(request.url()).pathname) || answer.status() < 400) return;
      let requestId = '';
      try {
        requestId = JSON.parse(request.postData() ?? '{}').requestId ?? '';
      } catch {
        return;
      }
      void answer.json().then(
        (body) => record.payAnswers.push({ station: name, requestId, at: Date.now(), status: answer.status(), message: String(body?.error?.message ?? '') }),
        () => undefined,
      );
    });
  }
  // MONEY_TRIAL_VERBOSE=1 also notes each write the pages sent and its answer.
  if (process.env.MONEY_TRIAL_VERBOSE) {
    for (const [name, page] of [['here', here], ['there', there]] as [StationName, Page][]) {
      page.on('requestfinished', (request) => {
        if (request.method() === 'GET') return;
        void request.response().then((answer) => tills.notes.push(`${name}: ${request.method()} ${new URL(request.url()).pathname} ${answer?.status() ?? 'no answer'}`));
      });
      page.on('requestfailed', (request) => tills.notes.push(`${name}: ${request.method()} ${new URL(request.url()).pathname} failed: ${request.failure()?.errorText}`));
    }
  }
  const shots: { step: number; png: Buffer }[] = [];
  const lines: string[] = [];
  if (drivenLook === 'modern') {
    lines.push('(Cashier Control in the Modern look)');
    log(lines[0]);
  }
  let broken: Broken[] = [];
  // Programs killed and records damaged: the trial's own faults, applied once their step acted.
  let stationFaults = 0;
  let undone = 0;
  let done = 0;
  const outcomes: StepOutcome[] = [];

  try {
    await openCashierControl(here, 'u-cashier', drivenLook);
    await here.evaluate(([ids, theme]) => ids.forEach((id) => localStorage.setItem(`merivopos.cashierTheme.${id}`, theme)), [Object.values(STAFF).map((s) => s.id), themeOf(drivenLook)] as const);
    tills.who = 'priya';
    record.sessions.push({ station: 'here', who: 'priya', from: Date.now(), to: null }, { station: 'there', who: 'anita', from: Date.now(), to: null });
    record.snapshots.push(await world.snapshot(-1));

    const observe = async (step: number) => {
      // A session that ended by itself (an answer 401) ends in the record when its sign-in page is seen.
      await noticeSignedOut(tills);
      record.sights.push(await look(here, 'here', step, tills.who));
      const snapshot = await world.snapshot(step);
      record.snapshots.push(snapshot);
      const png = await here.screenshot().catch(() => null);
      if (png) shots.push({ step, png });
      while (shots.length > SHOTS_KEPT) shots.shift();
      return snapshot;
    };

    for (let i = 0; i < steps.length && broken.length === 0; i += 1) {
      const step = steps[i];
      tills.step = i;
      tills.notes = [];
      tills.acted = false;
      tills.heldUnreadable = false;
      const fault = faultOf(step);
      const faultsFrom = record.faults.length;
      // A write's fault goes on the main PC right before its press (lib/trial/writes.ts, riders.ts, apps.ts, shifts.ts, whatsapp.ts, seating.ts, kitchen.ts).
      if (fault && step.kind !== 'write' && step.kind !== 'riderCash' && step.kind !== 'appAccept' && step.kind !== 'openShift' && step.kind !== 'whatsApp' && step.kind !== 'seatBooking' && step.kind !== 'shareTable' && step.kind !== 'kitchen') await world.arm(fault);
      const t0 = Date.now();
      try {
        await drive(tills, step);
      } catch (error) {
        const lines = (error as Error).message.replace(/\u001b\[[0-9;]*m/g, '').split('\n');
        const waiting = lines.find((l) => /waiting for/.test(l))?.trim();
        tills.notes.push(`stopped: ${lines[0]}${waiting ? ` (${waiting})` : ''}`);
      }
      if (tills.acted) done += 1;
      else {
        undone += 1;
        tills.notes.push('not done');
      }
      outcomes.push({ done: tills.acted, faults: [faultsFrom, record.faults.length], ...(tills.heldUnreadable ? { heldUnreadable: true } : {}) });
      if (tills.acted && (step.kind === 'restart' || step.kind === 'otherRestart' || ((step.kind === 'record' || step.kind === 'otherRecord') && step.state !== 'mended'))) stationFaults += 1;
      tills.awaiting.here = null;
      tills.awaiting.there = null;
      // A held request is still on its way: its fault stays until it has been let go.
      if (!(fault?.kind === 'held')) await world.disarm();
      await observe(i);
      const line = `${String(i + 1).padStart(2)}. ${stepText(step)} (${((Date.now() - t0) / 1000).toFixed(1)} s)${tills.notes.length ? ` — ${tills.notes.join('; ')}` : ''}`;
      lines.push(line);
      log(line);
      broken = during(record, record.snapshots.length - 1);
    }

    if (broken.length === 0) {
      // Settling: no fault, the record readable, what was held let go; everyone who pressed here signs in again, the presser last.
      tills.step = steps.length;
      tills.notes = [];
      await world.clearFaults();
      world.mendRecord();
      const lastHeld = Math.max(0, ...record.faults.map((f) => f.to ?? 0));
      if (lastHeld > Date.now()) await new Promise((r) => setTimeout(r, lastHeld - Date.now()));
      const pressers = [...new Set(record.presses.filter((p) => p.station === 'here').map((p) => p.by).reverse())].reverse();
      const order: Who[] = pressers.length > 0 ? pressers : ['priya'];
      for (const who of order) await settle(tills, who).catch((error) => tills.notes.push(`settling ${who}: ${(error as Error).message.split('\n')[0]}`));
      await settleOther(tills).catch((error) => tills.notes.push(`settling the other till: ${(error as Error).message.split('\n')[0]}`));
      await observe(steps.length);
      const line = `--. settled: faults cleared, record mended, ${order.join(', ')} signed in again${tills.notes.length ? ` — ${tills.notes.join('; ')}` : ''}`;
      lines.push(line);
      log(line);
      broken = atEnd(record);
    }
  } finally {
    world.mendRecord();
    await world.clearFaults().catch(() => undefined);
    await here.context().close().catch(() => undefined);
    await there.context().close().catch(() => undefined);
    await closeKitchen(station);
  }

  let report: string | null = null;
  // MONEY_TRIAL_VERBOSE=1: every history's presses and what was held at its end, broken or not.
  if (broken.length === 0 && process.env.MONEY_TRIAL_VERBOSE) {
    log(['presses:', ...record.presses.map((p) => `  ${p.id}. ${p.text} on ${p.invoiceNumber} by ${p.by} (${p.requestIds.join(', ') || 'none sent'})`), ...snapshotText(record.snapshots.at(-1)!, record)].join('\n'));
  }
  if (broken.length > 0) {
    mkdirSync(artifactsDir, { recursive: true });
    const files = shots.map(({ step, png }) => {
      const file = join(artifactsDir, `money-trial-${seed}-step${step + 1}.png`);
      writeFileSync(file, png);
      return file;
    });
    report = failureReport(seed, weights, lines, broken, record, files);
  }
  const faults = stationFaults + record.faults.filter((f) => f.applied).length;
  // Every fault has ended by now (cleared above): what each step's fault did is known.
  const stories = storiesOf(asHappened(steps, outcomes, record.faults));
  return { seed, steps: done, faults, undone, broken, lines, report, ms: Date.now() - started, drawn: storiesOf(steps), stories };
}

function failureReport(seed: number, weights: Weights, lines: string[], broken: Broken[], record: TrialRecord, files: string[]): string {
  const last: Snapshot = record.snapshots[record.snapshots.length - 1];
  return [
    `seed ${seed}: ${broken.length} rule${broken.length === 1 ? '' : 's'} broken`,
    ...broken.map((b) => `  rule ${b.rule}: ${b.text}`),
    `replay: ${replayCommand(seed, weights)}`,
    'history:',
    ...lines.map((l) => `  ${l}`),
    'presses:',
    ...record.presses.map((p) => `  ${p.id}. step ${p.step + 1} at ${p.station} by ${p.by}: ${p.text} on ${p.invoiceNumber} (requestId ${p.requestIds.join(', ') || 'none sent'})`),
    ...snapshotText(last, record),
    'what the screens said after the last steps:',
    ...record.sights.slice(-4).map((s) => `  step ${s.step + 1} at ${s.station} (${s.who ?? 'nobody'} signed in, ${s.view}): ${[...(s.checkout ? [`checkout "${s.checkout.title}"${s.checkout.takesMoney ? ' offering money' : ''}`, ...s.checkout.errors, ...s.checkout.texts] : []), ...s.notices].join(' | ') || 'nothing'}`),
    'screenshots of the last steps:',
    ...files.map((f) => `  ${f}`),
  ].join('\n');
}
