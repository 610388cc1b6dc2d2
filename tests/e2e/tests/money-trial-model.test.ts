import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';
import { DEFAULT_WEIGHTS, generate, LEADS, leadsOf, lookOf, PRESETS, readWeights, weightsText } from '../lib/trial/generator.ts';
import { nextSeed, planOf } from '../lib/trial/plan.ts';
import { emptyRecord, money, type AppPress, type NewRecordPress, type WhatsAppSend, type SeatPress, type SharePress, type KitchenPress, type RiderPress, type ShiftOpenPress, type DevBill, type DevOrder, type DevQr, type OtherWrite, type Press, type Sight, type Snapshot, type TrialRecord, type WriteIntent } from '../lib/trial/record.ts';
import { table } from '../lib/trial/report.ts';
import { paymentWord, qrAsksRule7, rule1, rule2, rule3, rule4, rule5, rule6, saysNotRecorded, STALE_LIMIT_MS, type PaymentWord } from '../lib/trial/rules.ts';
import { appRule, kitchenRule, newRecordRule, riderRule, rule7, seatRule, shareRule, shiftOpenRule, whatsAppRule } from '../lib/trial/writeRules.ts';
import { stepText, type Step } from '../lib/trial/steps.ts';
import { asHappened, MUTANTS, mutantRow, mutantTable, patchOf, storiesOf, storyCounts, storySeeds, type StepOutcome } from '../lib/trial/mutants.ts';

// The money trial's pure pieces: the history generator, the plan of seeds,
// the six rules over small recorded histories, and the table's totals line.

const T0 = Date.parse('2026-12-17T06:00:00Z');
const at = (s: number) => T0 + s * 1000;
const iso = (s: number) => new Date(at(s)).toISOString();

function bill(overrides: Partial<DevBill> = {}): DevBill {
  return { id: 'bill-4', orderId: 'ord-7', orderIds: ['ord-7'], invoiceNumber: 'ST/2026-27/00030', status: 'unpaid', totalMinor: 225800, paidMinor: 0, dueMinor: 225800, createdAt: iso(-60), lines: [], payments: [], ...overrides };
}
function pay(amountMinor: number, requestId: string | null, overrides: Partial<DevBill['payments'][number]> = {}): DevBill['payments'][number] {
  return { id: `pay-${requestId}`, kind: 'payment', methodName: 'Cash', amountMinor, tenderedMinor: null, reference: null, byId: 'u-cashier', shiftId: 'shift-1', requestId, at: iso(2), ...overrides };
}
function devOrder(overrides: Partial<DevOrder> = {}): DevOrder {
  return { id: 'ord-7', orderNumber: 1007, orderType: 'dine_in', status: 'open', tableName: 'T7', customerName: null, customerPhone: null, billId: 'bill-4', lines: [], ...overrides };
}
function snapshot(s: number, overrides: Partial<Snapshot> = {}): Snapshot {
  return {
    at: at(s),
    step: s,
    bills: [bill()],
    orders: [],
    groups: [],
    shifts: [
      { id: 'shift-1', staffId: 'u-cashier', openedAt: iso(-3600), closedAt: null },
      { id: 'shift-2', staffId: 'u-owner', openedAt: iso(-10), closedAt: null },
    ],
    qrs: [],
    owed: { here: { readable: true, entries: [] }, there: { readable: true, entries: [] } },
    chargeMinor: 3000,
    ...overrides,
  };
}
function press(overrides: Partial<Press> = {}): Press {
  return { id: 1, step: 0, station: 'here', by: 'priya', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', method: 'Cash', amountMinor: 100000, text: '₹1,000.00 Cash', at: at(1), requestIds: ['r1'], ...overrides };
}
function sight(s: number, overrides: Partial<Sight> = {}): Sight {
  return { at: at(s), step: s, station: 'here', who: 'priya', view: 'cashier', checkout: null, notices: [], ...overrides };
}
function history(parts: Partial<TrialRecord>): TrialRecord {
  return { ...emptyRecord(T0), sessions: [{ station: 'here', who: 'priya', from: at(-100), to: null }], ...parts };
}
const rules = (broken: { rule: number }[]) => broken.map((b) => b.rule);
/** The mutants whose story a case below records (as the trial recorded it, cut to what breaks the rule). */
const storiesRecorded = new Set<string>();
const recording = (mutant: string) => (storiesRecorded.add(mutant), mutant);

describe('the money trial: its history generator', () => {
  it('draws the same history from the same seed and weights, another from another seed', () => {
    const one = generate(7).map(stepText);
    assert.deepEqual(generate(7).map(stepText), one);
    assert.notDeepEqual(generate(8).map(stepText), one);
    assert.ok(one.length >= DEFAULT_WEIGHTS.steps);
  });

  it('draws no step whose weight is 0, and only steps that make sense where the history stands', () => {
    const weights = readWeights('pay=0,newQr=0,cancelQr=0,customerClaims=0,openCheckout=0,takeBack=0,signIn=0,otherPays=0,otherTakesBack=0,steps=40');
    for (const seed of [1, 2, 3]) {
      const steps = generate(seed, weights);
      assert.deepEqual(steps.filter((s) => ['pay', 'newQr', 'cancelQr', 'customerClaims', 'openCheckout', 'takeBack', 'signIn'].includes(s.kind)), []);
      // Without sign-ins, nobody is signed in after the first sign-out, expiry, reload or restart: no checkout step after it.
      const out = steps.findIndex((s) => ['signOut', 'expire', 'reload', 'restart'].includes(s.kind));
      if (out >= 0) assert.deepEqual(steps.slice(out + 1).filter((s) => ['makeBill', 'billMerged', 'deliveryCharge', 'newOrder', 'signOut'].includes(s.kind)), []);
    }
  });

  it('follows a payment the main PC holds with the story that starts from it: the presser walks away', () => {
    const weights = readWeights('leads=0,pay=50,fault=1,held=1,loseAnswer=0,drop=0,status500=0,status503=0,status401=0,readFault=0,awayWhileHeld=1,holdEnded=0,refusedUnnoted=0,stoppedDecided=0,card=0,credit=0,upi=0,claim=0,gateway=0,steps=3');
    for (const seed of [1, 2, 3, 4]) {
      const steps = generate(seed, weights);
      const held = steps.findIndex((s) => s.kind === 'pay' && s.fault?.kind === 'held' && s.fault.route === 'payments');
      assert.ok(held >= 0, stepText(steps[0]));
      const next = steps.slice(held + 1, held + 3).map((s) => s.kind === 'other' ? `other ${s.action}` : s.kind);
      assert.ok(['signOut', 'expire', 'closeCheckout'].includes(next[0]), next.join());
      if (next[0] === 'closeCheckout') assert.equal(next[1], 'other paysAll');
    }
  });

  it('types the same order again after a reload or a restart: a delivery order again as a delivery order', () => {
    // A takeaway order typed after a delivery order's press is another order, rightly made apart (seeds 4759135, 4759159 judged it one).
    const weights = readWeights('newOrders,orderReload=1,steps=30');
    let delivered = 0;
    for (let seed = 1; seed <= 40; seed += 1) {
      const steps = generate(seed, weights);
      steps.forEach((s, i) => {
        if (s.kind !== 'newOrder' || !s.away) return;
        const again = steps.slice(i + 1).find((x) => x.kind === 'newOrder');
        assert.ok(again && again.kind === 'newOrder', `seed ${seed}: ${stepText(s)}`);
        assert.deepEqual([again.name, again.phone, !!again.delivery], [s.name, s.phone, !!s.delivery], `seed ${seed}: ${stepText(s)} then ${stepText(again)}`);
        if (s.delivery) delivered += 1;
      });
    }
    assert.ok(delivered > 0, 'no delivery order was typed again');
  });

  it('keeps the steps a seed draws whatever is drawn beside them: the second station\'s events, its faults, how a gateway\'s QR ends', () => {
    const EXTRA = ['otherRestart', 'otherReload', 'otherRecord'];
    // The other till's own next moves after its payment met a fault are drawn beside the steps too.
    const theirs = (steps: Step[], i: number) => {
      if (steps[i].kind !== 'other') return false;
      let j = i - 1;
      while (j >= 0 && EXTRA.includes(steps[j].kind)) j -= 1;
      return j >= 0 && steps[j].kind === 'other' && !!(steps[j] as { fault?: unknown }).fault;
    };
    const drawn = (steps: Step[]) =>
      steps.filter((s, i) => !EXTRA.includes(s.kind) && !theirs(steps, i)).map((s) => JSON.stringify({ ...s, fault: s.kind === 'other' || (s.kind === 'pay' && s.method === 'gateway') ? undefined : 'fault' in s ? s.fault : undefined, gateway: undefined }));
    const without = readWeights('otherEvent=0,otherFault=0');
    let extras = 0;
    for (const seed of [21, 34, 41, 500, 601]) {
      const steps = generate(seed);
      assert.deepEqual(drawn(steps), drawn(generate(seed, without)), `seed ${seed}`);
      extras += steps.filter((s) => EXTRA.includes(s.kind) || (s.kind === 'other' && s.fault)).length;
      assert.deepEqual(generate(seed, without).filter((s) => EXTRA.includes(s.kind) || (s.kind === 'other' && s.fault)), []);
    }
    assert.ok(extras > 0, 'the defaults draw some');
  });

  it('follows a payment the other till got held with its program killed, its page reloaded, or its paying again', () => {
    const weights = readWeights('leads=0,pay=0,takeBack=0,otherPays=60,otherFault=1,held=1,loseAnswer=0,drop=0,status500=0,status503=0,status401=0,readFault=0,otherAway=1,steps=4');
    const after = new Set<string>();
    for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
      const steps = generate(seed, weights);
      const held = steps.findIndex((s) => s.kind === 'other' && s.fault?.kind === 'held');
      assert.ok(held >= 0, steps.map(stepText).join('; '));
      const next = steps[held + 1];
      after.add(next.kind === 'other' ? `other ${next.action}` : next.kind);
    }
    assert.deepEqual([...after].sort(), ['other pays', 'otherReload', 'otherRestart']);
  });

  it('drives a seed in one look, the Modern as often as asked', () => {
    const seeds = Array.from({ length: 200 }, (_, i) => i);
    assert.deepEqual(seeds.map((s) => lookOf(s)), seeds.map((s) => lookOf(s)));
    const modern = seeds.filter((s) => lookOf(s) === 'modern').length;
    assert.ok(modern > 30 && modern < 90, `${modern} of 200`);
    assert.ok(seeds.every((s) => lookOf(s, readWeights('modern=0')) === 'classic'));
    assert.ok(seeds.every((s) => lookOf(s, readWeights('modern=1')) === 'modern'));
  });

  it('reads weights over the defaults and writes back only those that differ; refuses unknown names and bad values', () => {
    const weights = readWeights(' pay=3, fault=0.8 ');
    assert.deepEqual([weights.pay, weights.fault, weights.cash], [3, 0.8, DEFAULT_WEIGHTS.cash]);
    assert.equal(weightsText(weights), 'pay=3,fault=0.8');
    assert.deepEqual(readWeights(weightsText(weights)), weights);
    assert.equal(weightsText(readWeights(undefined)), '');
    assert.throws(() => readWeights('payy=3'), /unknown weight "payy"/);
    // A preset is named alone; what follows it changes it.
    const preset = readWeights('lostPayments,pay=3');
    assert.deepEqual([preset.pay, preset.drop, preset.upi], [3, PRESETS.lostPayments.weights.drop, 0]);
    assert.deepEqual(readWeights(weightsText(preset)), preset, 'a replay draws with the same weights');
    assert.throws(() => readWeights('lostPayment'), /unknown preset "lostPayment"/);
    assert.throws(() => readWeights('pay=-1'), /number of 0 or more/);
    assert.throws(() => readWeights('pay='), /number of 0 or more/);
  });
});

describe('the money trial: its mutants', () => {
  it('every mutant’s patch applies to the interface as it is', () => {
    const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');
    for (const m of MUTANTS) {
      const check = spawnSync('git', ['apply', '--check', patchOf(m)], { cwd: root, encoding: 'utf8' });
      assert.equal(check.status, 0, `${m.name}: ${check.stderr.trim()} (make its patch again against the code as it is now)`);
    }
  });

  it('every mutant’s weights draw its story in the first seeds, and it names a rule', () => {
    for (const m of MUTANTS) {
      assert.equal(storySeeds(m, 3, 1, 300).length, 3, m.name);
      assert.ok(m.rule >= 1 && m.rule <= 7, m.name);
    }
    assert.equal(new Set(MUTANTS.map((m) => m.name)).size, MUTANTS.length);
    assert.deepEqual([...new Set(MUTANTS.map((m) => m.rule))].sort(), [1, 3, 4, 5, 6, 7], 'a mutant for each rule that is not only broken beside another');
  });

  it('draws every mutant’s story under the default weights: in one history of twelve, and in any 20 consecutive seeds of a timed run', () => {
    // A timed run (--minutes 30) makes about 13 to 20 consecutive seeds; --mutants runs a mutant on a range of them.
    const counts = storyCounts(300, 1);
    const rare = [...counts].filter(([, n]) => n < 25).map(([name, n]) => `${name} ${n}`);
    assert.deepEqual(rare, [], 'stories held in fewer than 25 of 300 histories');
    for (const from of [1, 1000, 52_700]) {
      const missing = [...storyCounts(20, from)].filter(([, n]) => n === 0).map(([name]) => name);
      assert.deepEqual(missing, [], `seeds ${from}–${from + 19}`);
    }
    // Without its leads, the defaults draw most stories in a few histories only: the leads are what draw them.
    const without = storyCounts(300, 1, readWeights('leads=0'));
    assert.ok([...without.values()].filter((n) => n < 30).length > 10);
  });

  it('takes the leads in turn over consecutive seeds, each history some of different writes, and starts each where it is drawn', () => {
    const names = Object.keys(LEADS);
    const seen = new Set(Array.from({ length: Math.ceil(names.length / DEFAULT_WEIGHTS.leads) }, (_, i) => leadsOf(500 + i)).flat());
    assert.equal(seen.size, names.length);
    assert.equal(new Set(leadsOf(7)).size, DEFAULT_WEIGHTS.leads);
    assert.deepEqual(leadsOf(7, readWeights('leads=0')), []);
    // The merge lead merges the tables first when they are not merged, then bills them together with one answer lost
    // while the other till takes the bill back (a second lost answer would end the press without a read of the order).
    const merged = Array.from({ length: 40 }, (_, i) => i).find((seed) => leadsOf(seed).includes('mergedBilledAgain'))!;
    const steps = generate(merged);
    const billed = steps.findIndex((s) => s.kind === 'billMerged' && s.fault?.kind === 'loseAnswer' && s.fault.times === 1 && !!s.meanwhile);
    assert.ok(billed > 0, steps.map(stepText).join('; '));
    assert.ok(steps.slice(0, billed).some((s) => (s.kind === 'other' && s.action === 'merges') || (s.kind === 'write' && s.write === 'merge')));
  });

  it('ends its table with the mutants caught: in at least half of the histories that held the story, the code as it is breaking none there', () => {
    const control = new Map([[1, []], [2, []], [3, []], [4, [7]], [5, []], [6, []]]);
    const text = mutantTable([
      // Held in 1, 2 and 3, caught in 1 and 3; 4 never held it.
      mutantRow('a', [{ seed: 1, broken: [1], stories: ['a'] }, { seed: 2, broken: [], stories: ['a'] }, { seed: 3, broken: [4], stories: ['a', 'b'] }, { seed: 4, broken: [1], stories: [] }], control),
      // Its only break is where the code as it is broke too: not caught.
      mutantRow('b', [{ seed: 4, broken: [7], stories: ['b'] }, { seed: 5, broken: [], stories: ['b'] }], control),
      // Its story never happened: a break there is no catch.
      mutantRow('c', [{ seed: 6, broken: [3], stories: [] }], control),
      mutantRow('d', [], control, 'its patch does not apply'),
    ]);
    assert.equal(text.split('\n').at(-1), '4 mutants, 1 caught');
    assert.match(text, /^a +4 +3 +2 +1 +rule 1, rule 4 +caught$/m);
    assert.match(text, /^b +2 +2 +0 +1 +- +NOT CAUGHT$/m);
    assert.match(text, /^c +1 +0 +0 +0 +- +NOT TRIED$/m);
    assert.match(text, /^d +0 +0 +0 +0 +- +not run: its patch does not apply$/m);
    assert.match(text, /^ {2}a: 1 caught, 2 held, 3 caught, 4 not tried$/m);
  });

  it('holds a story only as it happened: a step not done, or a fault the main PC never took, leaves a mutant not tried there', () => {
    const m = MUTANTS.find((x) => x.name === 'refusal-dropped')!;
    const steps: Step[] = [
      { kind: 'pay', table: 'T7', method: 'cash', part: true, fault: { route: 'payments', kind: 'held', times: 1, holdMs: 9000 } },
      { kind: 'closeCheckout' },
      { kind: 'other', action: 'paysAll', table: 'T7' },
    ];
    const held = { route: 'payments', kind: 'held', from: at(1), to: at(10), applied: true, used: 1 } as const;
    const done = (...flags: boolean[]) => flags.map((d, i) => ({ done: d, faults: (i === 0 ? [0, 1] : [1, 1]) as [number, number] }));
    assert.ok(m.story(steps), 'drawn');
    assert.deepEqual(storiesOf(asHappened(steps, done(true, true, true), [held])).includes(m.name), true);
    // The other till's payment not done: the hold ends with no refusal.
    assert.deepEqual(storiesOf(asHappened(steps, done(true, true, false), [held])).includes(m.name), false);
    // The hold armed, never taken (the press sent nothing).
    assert.deepEqual(storiesOf(asHappened(steps, done(true, true, true), [{ ...held, applied: false, used: 0 }])).includes(m.name), false);
    // A history cut short before its last step.
    assert.deepEqual(storiesOf(asHappened(steps, done(true, true), [held])).includes(m.name), false);
    // A tap of a free table that opened its booking: the order's lost answers never taken, the story of the moved order not held.
    const tap = MUTANTS.find((x) => x.name === 'creation-opens-moved-order')!;
    const taps: Step[] = [
      { kind: 'write', write: 'tableDish', table: 'T11', fault: { route: 'order', kind: 'loseAnswer', times: 2 } },
      { kind: 'otherWrite', write: 'moveTable', from: 'T11', table: 'T3' },
      { kind: 'write', write: 'tableDish', table: 'T11' },
    ];
    assert.ok(tap.story(taps));
    assert.equal(tap.story(asHappened(taps, done(false, false, true), [])), false);
    assert.equal(tap.story(asHappened(taps, done(true, true, true), [{ route: 'order', kind: 'loseAnswer', from: at(1), to: at(1), applied: true, used: 1 }])), false, 'lost once of twice');
    // Bill & pay on merged tables: its answer lost, and the other till's take-back done while the repeat was held.
    const apart = MUTANTS.find((x) => x.name === 'merged-billed-apart')!;
    const billing: Step[] = [{ kind: 'billMerged', table: 'T2', fault: { route: 'mergedBill', kind: 'loseAnswer', times: 1 }, meanwhile: { addsDish: false } }];
    const lost = { route: 'mergedBill', kind: 'loseAnswer', from: at(1), to: at(1), applied: true, used: 1 } as const;
    const repeat = { route: 'mergedBill', kind: 'held', from: at(1), to: at(7), applied: true, used: 1 } as const;
    const billingDone = (d: boolean) => [{ done: d, faults: [0, 2] as [number, number] }];
    assert.ok(apart.story(billing));
    assert.deepEqual(storiesOf(asHappened(billing, billingDone(true), [lost, repeat])), [apart.name]);
    // The take-back came after the repeat was let go: not done.
    assert.deepEqual(storiesOf(asHappened(billing, billingDone(false), [lost, repeat])), []);
    // Its answer never lost (the press sent nothing): no story.
    assert.deepEqual(storiesOf(asHappened(billing, billingDone(true), [{ ...lost, applied: false, used: 0 }, { ...repeat, applied: false, used: 0 }])), []);
    assert.equal(apart.story([{ kind: 'billMerged', table: 'T2', fault: { route: 'mergedBill', kind: 'loseAnswer', times: 2 } }, { kind: 'other', action: 'takesBack', table: 'T2' }]), false, 'lost twice, the press reads nothing back');
    // Pay held because the record cannot be read is the story of the unreadable record as it happens on sound code; it is no payment for the others.
    const blind = MUTANTS.find((x) => x.name === 'unreadable-taken-as-empty')!;
    const unread: Step[] = [{ kind: 'record', state: 'unreadable' }, { kind: 'reload' }, { kind: 'pay', table: 'T7', method: 'cash', part: false }];
    const outcomes = (third: Partial<StepOutcome>) => [{ done: true, faults: [0, 0] as [number, number] }, { done: true, faults: [0, 0] as [number, number] }, { done: false, faults: [0, 0] as [number, number], ...third }];
    assert.ok(blind.story(unread));
    assert.deepEqual(storiesOf(asHappened(unread, outcomes({ heldUnreadable: true }), [])), [blind.name]);
    assert.deepEqual(storiesOf(asHappened(unread, outcomes({}), [])), []);
  });
});

describe('the money trial: its plan of seeds', () => {
  it('replays one seed, makes a number of seeds from a first one, runs for minutes, or the test run’s own', () => {
    assert.deepEqual(planOf({ MONEY_TRIAL_SEED: '42' }).seeds, [42]);
    assert.deepEqual(planOf({ MONEY_TRIAL_SEEDS: '3', MONEY_TRIAL_FIRST: '100' }).seeds, [100, 101, 102]);
    const timed = planOf({ MONEY_TRIAL_MINUTES: '2', MONEY_TRIAL_FIRST: '7' });
    assert.equal(nextSeed(timed, 0, T0, T0), 7);
    assert.equal(nextSeed(timed, 5, T0, T0 + 119_000), 12);
    assert.equal(nextSeed(timed, 6, T0, T0 + 120_000), null);
    const ci = planOf({});
    assert.equal(nextSeed(ci, ci.seeds.length, T0), null);
    assert.throws(() => planOf({ MONEY_TRIAL_SEEDS: 'many' }), /whole number/);
    assert.equal(planOf({ MONEY_TRIAL_SEED: '1', MONEY_TRIAL_WEIGHTS: 'pay=2' }).weights.pay, 2);
    // A mutant's run: the seeds that draw its story, stopping once two histories held it.
    const mutant = planOf({ MONEY_TRIAL_SEED_LIST: '4,9, 30', MONEY_TRIAL_STORY: 'refusal-dropped', MONEY_TRIAL_STORY_TRIES: '2' });
    assert.deepEqual([mutant.seeds, mutant.story, ci.story], [[4, 9, 30], { name: 'refusal-dropped', tries: 2 }, null]);
    assert.throws(() => planOf({ MONEY_TRIAL_SEED_LIST: '4,x' }), /whole numbers/);
  });

  it('ends its table with the totals line', () => {
    const text = table([
      { seed: 1, steps: 12, faults: 4, undone: 0, broken: [], seconds: 30 },
      { seed: 2, steps: 13, faults: 2, undone: 1, broken: [1, 2], seconds: 41 },
    ]);
    assert.equal(text.split('\n').at(-1), '2 histories, 25 steps, 1 not done, 6 faults injected, 2 rules broken');
    assert.match(text, /^2 +13 +2 +1 +rule 1, rule 2 +41 s$/m);
  });
});

describe('the money trial: its rules', () => {
  it('tells "not recorded" from "may or may not be recorded"', () => {
    const cases: [string, boolean][] = [
      ['₹1,000.00 Cash was not recorded: Bill ST/2026-27/00030 is paid.', true],
      ['₹1,000.00 Cash may or may not be recorded: the main PC answered "Busy."', false],
      ['Your payment was not recorded: this bill was paid at another till (₹2,258.00 Cash).', true],
      ['Nothing was sent: this station could not keep a record of the payment. Disk full.', true],
      ['₹1,000.00 Cash is recorded.', false],
    ];
    for (const [text, says] of cases) assert.equal(saysNotRecorded(text), says, text);
  });

  it('reads a refusal not noted yet, a payment stopped on its way and an ended hold by what they say of the press', () => {
    const bill30 = 'bill ST/2026-27/00030 (T7)';
    const cases: [string, PaymentWord | null][] = [
      [`The main PC answered "The bill changed meanwhile; try again." for ₹1,000.00 Cash on ${bill30}. This station could not note that answer yet, so it is not final: no other payment is taken on this bill here until it is noted.`, 'unnoted'],
      ['₹1,000.00 Cash was on its way to the main PC when this station stopped, and what the main PC answered was not noted here: it may be recorded, or it may have been refused and said so.', 'mayBe'],
      [`₹1,000.00 Cash for ${bill30} was ended by Vikram Shah; the bill shows now: ₹1,000.00 Cash; ₹1,258.00 due.`, 'recorded'],
      [`₹1,000.00 Cash for ${bill30} was ended by Vikram Shah; the bill shows now: ₹2,258.00 Cash; paid.`, 'notRecorded'],
      // What was on the bill before the press is summed apart, never named as if it were the press.
      [`₹1,000.00 Cash for ${bill30} was ended by Vikram Shah; the bill shows now: ₹1,258.00 Cash since your press, besides ₹1,000.00 paid before it; paid. The bill takes no more payments: if none of the payments since your press is yours, give the money back.`, 'notRecorded'],
      [`₹1,000.00 Cash for ${bill30} was ended by Vikram Shah; the bill shows now: ₹1,000.00 Cash since your press, besides ₹258.00 paid before it; ₹1,000.00 due.`, 'recorded'],
      [`Priya Nair: ₹1,000.00 Cash for ${bill30} was ended by Vikram Shah. What the bill holds now is shown when Priya Nair signs in here.`, null],
      [`Kept at this till for Priya Nair: ₹1,000.00 Cash for ${bill30}. It is settled only when Priya Nair signs in at this till again.`, null],
    ];
    for (const [text, word] of cases) assert.equal(paymentWord(text, '₹1,000.00 Cash'), word, text);
  });

  describe('rule 1: a press ends as one payment in its presser’s shift, or as "not recorded" said to the presser and seen', () => {
    const cases: { name: string; record: Partial<TrialRecord>; bills: DevBill[]; broken: boolean; sixth?: boolean }[] = [
      { name: 'one payment in her shift', record: {}, bills: [bill({ payments: [pay(100000, 'r1')] })], broken: false },
      { name: 'recorded twice', record: { presses: [press({ requestIds: ['r1', 'r2'] })] }, bills: [bill({ payments: [pay(100000, 'r1'), pay(100000, 'r2')] })], broken: true },
      {
        name: `recorded once, and once more from a repeat sent under a new id (${recording('payment-repeat-new-id')})`,
        record: { strays: [{ station: 'here', requestId: 'r9', at: at(3) }] },
        bills: [bill({ payments: [pay(100000, 'r1'), pay(100000, 'r9')] })],
        broken: true,
      },
      { name: 'in another person’s shift', record: {}, bills: [bill({ payments: [pay(100000, 'r1', { shiftId: 'shift-2', byId: 'u-owner' })] })], broken: true },
      { name: `not recorded, nothing said (${recording('refusal-dropped')})`, record: { sights: [sight(2)] }, bills: [bill()], broken: true },
      // What her checkout said after the press: only a text that says what became of this press counts.
      ...(
        [
          ['words the main PC did not answer this press with', ['Only ₹12.58 is left to pay.'], [], true],
          [`"may or may not be recorded" (${recording('lost-payment-dropped')})`, ['₹1,000.00 Cash may or may not be recorded: no answer came back.'], [], true],
          ['another amount not recorded', ['₹500.00 Cash was not recorded: The bill changed meanwhile.'], [], true],
          ['another bill named', ['Bill ST/2026-27/00031: ₹1,000.00 Cash was not recorded.'], [], true],
          ['this press not recorded', ['₹1,000.00 Cash was not recorded: The bill changed meanwhile; try again.'], [], false],
          ['"Your payment was not recorded" beside it', [], ['Your payment was not recorded: this bill was paid at another till (₹2,258.00 Card).'], false],
        ] as const
      ).map(([what, errors, texts, broken]) => ({
        name: `not recorded, her checkout says: ${what}`,
        record: { sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [...errors], texts: [...texts], takesMoney: true } })] },
        bills: [bill()],
        broken,
      })),
      {
        name: 'not recorded, her checkout says the main PC’s refusal of this press',
        record: {
          payAnswers: [{ station: 'here', requestId: 'r1', at: at(1.5), status: 409, message: 'The bill changed meanwhile; try again.' }],
          sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: ['The bill changed meanwhile; try again.'], texts: [], takesMoney: true } })],
        },
        bills: [bill()],
        broken: false,
      },
      {
        name: 'not recorded, her checkout says the words of a failure that refuses nothing',
        record: {
          payAnswers: [{ station: 'here', requestId: 'r1', at: at(1.5), status: 503, message: 'The main PC is busy. Try again in a moment.' }],
          sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: ['The main PC is busy. Try again in a moment.'], texts: [], takesMoney: true } })],
        },
        bills: [bill()],
        broken: true,
      },
      {
        name: 'not recorded, "Your payment was not recorded" only after her next press there',
        record: {
          presses: [press(), press({ id: 2, at: at(3), amountMinor: 50000, text: '₹500.00 Cash', requestIds: ['r2'] })],
          sights: [sight(4, { checkout: { title: 'Paid · ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts: ['Your payment was not recorded: this bill was paid at another till.'], takesMoney: false } })],
        },
        bills: [bill({ payments: [pay(50000, 'r2')] })],
        broken: true,
        // Said after the second press, which was recorded: of that one it is false.
        sixth: true,
      },
      {
        name: 'refused, told, and pressed again with the same lines: the payment is the second press’s',
        record: {
          presses: [press(), press({ id: 2, at: at(4) })],
          sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: ['₹1,000.00 Cash was not recorded: The bill changed meanwhile; try again.'], texts: [], takesMoney: true } })],
        },
        bills: [bill({ payments: [pay(100000, 'r1', { at: iso(5) })] })],
        broken: false,
      },
      ...(() => {
        // Refused while the record could not note it; the page came back, and the payment was sent again at step 6.
        const refused = {
          payAnswers: [{ station: 'here' as const, requestId: 'r1', at: at(1.5), status: 409, message: 'The bill changed meanwhile; try again.' }],
          sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: ['The bill changed meanwhile; try again.'], texts: [], takesMoney: false } })],
          resends: [{ station: 'here' as const, requestId: 'r1', at: at(6) }],
        };
        const again = { station: 'here' as const, requestId: 'r1', at: at(5.5), by: 'priya' as const, choice: 'again' as const };
        const unnoted = sight(2, { notices: ['The main PC answered "The bill changed meanwhile; try again." for ₹1,000.00 Cash on bill ST/2026-27/00030 (T7). This station could not note that answer yet, so it is not final.'] });
        const givenBack = { ...again, choice: 'givenBack' as const };
        return [
          { name: `told refused, sent again at sign-in with nobody deciding (${recording('refusal-unnoted-sent-again')})`, record: refused, bills: [bill({ payments: [pay(100000, 'r1', { at: iso(6.5) })] })], broken: true, sixth: true },
          { name: 'told refused, sent again once its presser pressed "Send it again"', record: { ...refused, decisions: [again] }, bills: [bill({ payments: [pay(100000, 'r1', { at: iso(6.5) })] })], broken: false },
          { name: 'a refusal not noted yet is not "not recorded": nothing else said', record: { sights: [unnoted] }, bills: [bill()], broken: true },
          { name: 'a refusal not noted yet, its money said given back by its presser', record: { sights: [unnoted], decisions: [givenBack] }, bills: [bill()], broken: false },
          { name: 'its money said given back, yet recorded', record: { sights: [unnoted], decisions: [givenBack] }, bills: [bill({ payments: [pay(100000, 'r1')] })], broken: true },
          // Stopped by a kill -9 and recorded meanwhile: the choice names what the bill holds since the press, or it ends blind.
          ...(() => {
            const stopped = sight(5, { notices: ['₹1,000.00 Cash on bill ST/2026-27/00030 (T7) was on its way when this station stopped: it may be recorded or refused.'] });
            const named = sight(5, { notices: [`${stopped.notices[0]} The bill holds ₹1,000.00 Cash since your press: it may be yours. If you gave the money back, it is still counted in your drawer: ask a manager to refund it`] });
            const recorded = [bill({ payments: [pay(100000, 'r1')] })];
            return [
              { name: 'stopped and recorded, said given back with the bill’s payment named to her', record: { sights: [named], decisions: [givenBack] }, bills: recorded, broken: false },
              { name: `stopped and recorded, said given back with nothing named (${recording('given-back-ended-blind')})`, record: { sights: [stopped], decisions: [givenBack] }, bills: recorded, broken: true },
              { name: 'stopped and recorded, named only after she said it was given back', record: { sights: [{ ...named, at: at(6) }], decisions: [givenBack] }, bills: recorded, broken: true },
              // Held at the main PC past her word: no screen could have named it.
              { name: 'stopped, said given back, recorded only after', record: { sights: [stopped], decisions: [givenBack] }, bills: [bill({ payments: [pay(100000, 'r1', { at: iso(8) })] })], broken: false },
            ];
          })(),
        ];
      })(),
      {
        name: 'not recorded, said in the dock to Vikram only',
        record: {
          sessions: [{ station: 'here', who: 'vikram', from: at(1.5), to: null }],
          sights: [sight(3, { who: 'vikram', notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash was not recorded: Bill is paid.'] })],
        },
        bills: [bill()],
        broken: true,
      },
      {
        name: 'not recorded, named on the sign-in page she then signs in from',
        record: {
          sessions: [
            { station: 'here', who: 'priya', from: at(-100), to: at(2) },
            { station: 'here', who: 'priya', from: at(5), to: null },
          ],
          sights: [sight(3, { who: null, view: 'signin', notices: ['₹1,000.00 Cash for bill ST/2026-27/00030 (T7) was not recorded: Your session has ended.'] })],
        },
        bills: [bill()],
        broken: false,
      },
    ];
    for (const c of cases) {
      it(c.name, () => {
        const record = history({ presses: [press()], ...c.record });
        assert.deepEqual(rules(rule1(record, snapshot(9, { bills: c.bills }))), c.broken ? [1] : []);
        // A press told "not recorded" whose payment the main PC holds breaks rule 6 instead.
        assert.deepEqual(rules(rule6({ ...record, snapshots: [snapshot(9, { bills: c.bills })] }, 0, true)), c.sixth ? [6] : []);
      });
    }
  });

  it('rule 2: money the customer gave that nobody was told to give back counts against the bill’s total', () => {
    const paidElsewhere = bill({ status: 'paid', paidMinor: 225800, dueMinor: 0, payments: [pay(225800, 'other', { byId: 'u-owner', shiftId: 'shift-2' })] });
    const unsaid = history({ presses: [press()], sights: [sight(2)] });
    assert.match(rule2(unsaid, snapshot(9, { bills: [paidElsewhere] }), true)[0].text, /customer gave ₹3,258.00 for ST\/2026-27\/00030 of ₹2,258.00/);
    const said = history({ presses: [press()], sights: [sight(2, { notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash was not recorded: Bill ST/2026-27/00030 is paid.'] })] });
    assert.deepEqual(rule2(said, snapshot(9, { bills: [paidElsewhere] }), true), []);
    // A QR verified for more than was due records the due; the rest is money to give back, said or kept.
    const qr: DevQr = { id: 'upi-1', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'verified', amountMinor: 225800, provider: '', reference: 'R1', utr: 'R1', createdAt: iso(1), closeReason: null };
    const over = snapshot(9, { bills: [bill({ status: 'paid', paidMinor: 225800, dueMinor: 0, payments: [pay(10000, 'x'), pay(215800, null, { methodName: 'UPI', reference: 'R1' })] })], qrs: [qr] });
    assert.deepEqual(rules(rule2(history({}), over, true)), [2]);
    assert.deepEqual(rule2(history({ sights: [sight(5, { notices: ['Return ₹100.00 to the customer · T7'] })] }), over, true), []);
  });

  describe('rule 3: a QR that asks more than is due goes, or the screen up says so', () => {
    const qr: DevQr = { id: 'upi-1', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'waiting', amountMinor: 225800, provider: '', reference: 'R1', utr: null, createdAt: iso(0), closeReason: null };
    const partPaid = bill({ paidMinor: 10000, dueMinor: 215800 });
    const stale = (s: number) => snapshot(s, { bills: [partPaid], qrs: [qr], orders: [devOrder()] });
    const limit = STALE_LIMIT_MS / 1000;
    const cases: { name: string; record: Partial<TrialRecord>; until: number; broken: boolean }[] = [
      { name: 'past the limit while Priya is signed in', record: {}, until: limit + 5, broken: true },
      { name: 'within the limit', record: {}, until: limit - 5, broken: false },
      { name: 'its cancels cut meanwhile', record: { faults: [{ route: 'upiCancel', kind: 'drop', from: at(2), to: at(10), applied: true }] }, until: limit + 5, broken: false },
      { name: 'a cut of its cancels armed and never used', record: { faults: [{ route: 'upiCancel', kind: 'drop', from: at(2), to: at(10), applied: false }] }, until: limit + 5, broken: true },
      { name: `under Ravi (kitchen), nothing said (${recording('stale-qr-left')})`, record: { sessions: [{ station: 'here', who: 'ravi', from: at(-1), to: null }] }, until: limit + 5, broken: true },
      {
        name: 'under Arjun (waiter), the dock says it',
        record: { sessions: [{ station: 'here', who: 'arjun', from: at(-1), to: null }], sights: [sight(limit + 4, { who: 'arjun', notices: ['Old QR ₹2,258.00 must not be paid · T7'] })] },
        until: limit + 5,
        broken: false,
      },
      {
        name: 'under Arjun, the dock speaks of a QR of that amount on another table',
        record: { sessions: [{ station: 'here', who: 'arjun', from: at(-1), to: null }], sights: [sight(limit + 4, { who: 'arjun', notices: ['Old QR ₹2,258.00 must not be paid · T9', 'The customer display still asks ₹2,258.00 for bill ST/2026-27/00031 (T9).'] })] },
        until: limit + 5,
        broken: true,
      },
    ];
    for (const c of cases) {
      it(c.name, () => {
        const record = history({ qrAsks: [{ station: 'here', at: at(0) }], snapshots: [stale(1), stale(c.until)], ...c.record });
        assert.deepEqual(rules(rule3(record, 1)), c.broken ? [3] : []);
      });
    }
    it('only for a QR this station made', () => {
      const record = history({ qrAsks: [{ station: 'there', at: at(0) }], snapshots: [stale(1), stale(limit + 5)] });
      assert.deepEqual(rule3(record, 1), []);
    });
  });

  it(`rule 4: every dish on exactly one open or paid bill while its order is billed, a merge billed together, one order per start (${recording('merged-billed-apart')}, ${recording('order-made-twice')}, ${recording('creation-forgotten-by-reload')})`, () => {
    const order = (id: string, billId: string | null, lines = [{ id: `${id}-l1`, itemName: 'Dal Makhani', quantity: 1, status: 'sent', held: false }]) => ({
      id,
      orderNumber: 1000 + Number(id.split('-')[1]),
      orderType: 'dine_in',
      status: 'open',
      tableName: id === 'ord-4' ? 'T2' : 'T9',
      customerName: null,
      customerPhone: null,
      billId,
      lines,
    });
    const billed = (id: string, orderIds: string[]) => bill({ id, orderId: orderIds[0], orderIds, lines: orderIds.map((o) => ({ orderId: o, lineId: `${o}-l1`, itemName: 'Dal Makhani', quantity: 1 })) });
    const together = snapshot(1, { orders: [order('ord-4', 'b1'), order('ord-6', 'b1')], bills: [billed('b1', ['ord-4', 'ord-6'])], groups: [{ id: 'merge-1', orderIds: ['ord-4', 'ord-6'], billId: 'b1' }] });
    assert.deepEqual(rule4(history({}), together), []);
    const apart = snapshot(1, {
      orders: [order('ord-4', 'b2'), order('ord-6', 'b1')],
      bills: [billed('b2', ['ord-4']), { ...billed('b1', ['ord-4', 'ord-6']), status: 'void' }],
      groups: [{ id: 'merge-1', orderIds: ['ord-4', 'ord-6'], billId: 'b1' }],
    });
    assert.deepEqual(rules(rule4(history({}), apart)), [4]);
    const missing = snapshot(1, { orders: [order('ord-4', 'b2', [{ id: 'ord-4-l1', itemName: 'Dal', quantity: 1, status: 'sent', held: false }, { id: 'ord-4-l2', itemName: 'Naan', quantity: 2, status: 'sent', held: false }])], bills: [billed('b2', ['ord-4'])] });
    assert.match(rule4(history({}), missing)[0].text, /2 × Naan of #1004 \(T2\) is on no bill while its order is billed/);
    const twice = snapshot(1, { orders: [1013, 1014].map((n) => ({ ...order('ord-13', null, []), id: `ord-${n}`, orderNumber: n, customerName: 'Meera Iyer', customerPhone: '9876500011' })) });
    assert.deepEqual(rules(rule4(history({ intents: [{ step: 0, name: 'Meera Iyer', phone: '9876500011' }] }), twice)), [4]);
    // Typed again after a reload: the same order while the first was not known, another once it was shown made.
    const meera = (step: number, opened?: boolean) => ({ step, name: 'Meera Iyer', phone: '9876500011', ...(opened === undefined ? {} : { opened }) });
    for (const [intents, broken] of [
      [[meera(0), meera(3)], [4, 4]],
      [[meera(0, false), meera(3, true)], [4, 4]],
      [[meera(0, true), meera(3)], []],
      // Typed again by another person after a restart: the first press is kept for its presser, the second makes its own.
      [[{ ...meera(0), by: 'priya' }, { ...meera(3), by: 'arjun' }], []],
      [[{ ...meera(0), by: 'priya' }, { ...meera(3), by: 'priya' }], [4, 4]],
    ] as const) {
      assert.deepEqual(rules(rule4(history({ intents: [...intents] }), twice)), broken);
    }
    // Told the record could not keep the unanswered press, so a restart forgets it: typed again after one, another order.
    const told = { at: at(2), step: 0, station: 'here' as const, who: 'priya' as const, view: 'cashier' as const, checkout: null, notices: ['No answer came back, also when it was sent again: the order may have been made. This station could not keep it in its record, so a reload or a restart forgets it: look for the order in the lists before you press again after one.'] };
    const typed = [{ ...meera(0), at: at(1) }, { ...meera(3), at: at(5) }];
    for (const [parts, broken] of [
      [{ sights: [told], pageLoads: [{ station: 'here' as const, at: at(4) }] }, []],
      [{ sights: [told], pageLoads: [] }, [4, 4]],
      [{ sights: [told], pageLoads: [{ station: 'there' as const, at: at(4) }] }, [4, 4]],
      [{ sights: [], pageLoads: [{ station: 'here' as const, at: at(4) }] }, [4, 4]],
    ] as const) {
      assert.deepEqual(rules(rule4(history({ intents: typed, sights: [...parts.sights], pageLoads: [...parts.pageLoads] }), twice)), broken);
    }
  });

  it(`rule 4: a new order with no box made without an answer stays its customer's when the next customer's is started (${recording('takeaway-opens-last-order')})`, () => {
    const takeaway = (n: number, name: string, phone: string) => ({ ...devOrder({ id: `ord-${n}`, orderNumber: n, orderType: 'takeaway', tableName: null, billId: null }), customerName: name, customerPhone: phone });
    const intents = [
      { step: 0, name: 'Meera Iyer', phone: '9876500011' },
      { step: 2, name: 'Rohan Kapoor', phone: '9876500022', opened: true },
    ];
    const made = snapshot(1, { orders: [takeaway(1013, 'Meera Iyer', '9876500011')] });
    // Rohan's press opened Meera's order and wrote his name over it: her food is billed to him.
    const over = snapshot(3, { orders: [takeaway(1013, 'Rohan Kapoor', '9876500022')] });
    const broken = rule4(history({ intents, snapshots: [made, over] }), over);
    assert.deepEqual(rules(broken), [4]);
    assert.match(broken[0].text, /#1013 made for Meera Iyer holds Rohan Kapoor at step 4/);
    const own = snapshot(3, { orders: [takeaway(1013, 'Meera Iyer', '9876500011'), takeaway(1014, 'Rohan Kapoor', '9876500022')] });
    assert.deepEqual(rule4(history({ intents, snapshots: [made, own] }), own), []);
    // Shown made, yet the main PC holds none of his.
    const opened = snapshot(3, { orders: [takeaway(1013, 'Meera Iyer', '9876500011')] });
    assert.match(rule4(history({ intents, snapshots: [made, opened] }), opened)[0].text, /for Rohan Kapoor \(step 3\) was shown made; the main PC holds no order of Rohan Kapoor/);
  });

  it(`rule 7: a rider's cash cleared by a Received is counted by someone: confirmed and shown done, told with the amount to count, or received at the other till (${recording('rider-received-uncounted')})`, () => {
    // Ramesh held ₹250; Vikram received it while Priya's press was held, and a ₹500 delivery came; her press cleared the ₹500.
    const rider = (counted: RiderPress['counted'], text = ''): RiderPress => ({ step: 3, beforeMinor: 0, deliveredMinor: [25000, 50000], counted, afterMinor: 0, text });
    const vikram = { by: 'vikram' as const, amountMinor: 25000, how: 'received at the other till' };
    const shownDone = rider([vikram, { by: 'priya', amountMinor: 25000, how: 'confirmed ₹250.00, shown done' }]);
    assert.deepEqual(rules(riderRule([shownDone])), [7]);
    assert.match(riderRule([shownDone])[0].text, /cleared ₹750\.00 of his cash, ₹250\.00 of it counted by nobody/);
    const told = 'Ramesh’s ₹500.00 was received, not the ₹250.00 you confirmed: count ₹500.00 from Ramesh.';
    assert.deepEqual(riderRule([rider([vikram, { by: 'priya', amountMinor: 50000, how: `told: ${told}` }], told)]), []);
    // Her press cleared only what she confirmed; the new delivery is still his.
    assert.deepEqual(riderRule([{ ...rider([vikram, { by: 'priya', amountMinor: 25000, how: 'shown done' }]), deliveredMinor: [25000, 50000, 0], afterMinor: 50000 }]), []);
  });

  it(`rule 7: an app order accepted with Ramesh is said done only when it holds him, else its presser is told the person it holds (${recording('app-accept-outcome-lost')})`, () => {
    // Vikram accepted #503 with Suresh at the other till while Priya's press was held; her dialog went before its answer.
    const app = (text: string | null, personName: string | null, personId = personName ? `rider-${personName === 'Ramesh' ? 1 : 2}` : null): AppPress => ({
      step: 4,
      number: 503,
      text,
      status: personName ? 'accepted' : 'received',
      personId,
      personName,
      other: 'accepted with Suresh',
    });
    const told = 'Order #503 was already accepted. It is accepted with Suresh as its delivery person, not Ramesh. Change the delivery person on the order if Ramesh takes it.';
    assert.deepEqual(rules(appRule([app('', 'Suresh')])), [7]);
    assert.match(appRule([app('', 'Suresh')])[0].text, /app order #503 accepted with Ramesh at step 5: nothing was said, as if done, and it is accepted with Suresh/);
    assert.deepEqual(rules(appRule([app('', null)])), [7], 'nothing said and the order still waiting');
    assert.deepEqual(rules(appRule([app('Cannot reach the main PC.', 'Suresh')])), [7], 'a failure that does not name the person it holds');
    assert.deepEqual(appRule([app(told, 'Suresh')]), []);
    assert.deepEqual(appRule([app('', 'Ramesh')]), [], 'done, and it holds him');
    assert.deepEqual(appRule([app(null, 'Suresh')]), [], 'the session ended under the press: not judged here');
  });

  it(`rule 7: Open shift leaves one shift of hers open, said opened only when it holds the cash she typed, "already open" with the cash it holds (${recording('shift-open-elsewhere-taken-as-opened')})`, () => {
    // Priya typed ₹2,000; her press was cut after the main PC held it, while her other screen opened her shift with ₹500.
    const opened = (text: string | null, openMinor: number[]): ShiftOpenPress => ({ step: 6, who: 'priya', typedMinor: 200000, text, openMinor, other: 'opened with ₹500' });
    assert.deepEqual(rules(shiftOpenRule([opened('', [50000])])), [7]);
    assert.match(shiftOpenRule([opened('', [50000])])[0].text, /the shift of priya opened with ₹2,000\.00 at step 7: it was shown opened, and the main PC holds open with ₹500\.00/);
    const told = 'Your shift was already open, with ₹500.00 opening cash: the ₹2,000.00 you typed was not recorded.';
    assert.deepEqual(shiftOpenRule([opened(told, [50000])]), []);
    assert.deepEqual(rules(shiftOpenRule([opened(told.replace('₹500.00', '₹0.00'), [50000])])), [7], '"already open" with other cash than it holds');
    assert.deepEqual(shiftOpenRule([opened('', [200000])]), [], 'opened by this press');
    assert.deepEqual(rules(shiftOpenRule([opened('', [200000, 50000])])), [7], 'two shifts of hers open');
    assert.deepEqual(rules(shiftOpenRule([opened('Cannot reach the main PC.', [200000])])), [7], 'a plain failure of a shift her press opened');
    assert.deepEqual(shiftOpenRule([opened('No answer came back: your shift may have been opened. Pressing Open shift again checks it first.', [200000])]), []);
    assert.deepEqual(shiftOpenRule([opened(null, [50000])]), [], 'the session ended under the press: not judged here');
  });

  describe(`rule 7: a new customer or waiting-list party: one press, one record at the most, said as the main PC holds it (${recording('new-record-since-inverted')}: a record it made said as a plain failure)`, () => {
    // Priya saves Book Guest 3 (or adds Party 3) once, or once more after a failure; the other till may save the same meanwhile.
    const since = (label: string, n: number) => `No answer came back: the main PC may have recorded this. Since you pressed: ${Array(n).fill(label).join(', ')} was saved to the customer book, by this press or at another station.`;
    const customer = 'Book Guest 3 · 9845100003';
    const party = '#7 Party 3 · 4 guests';
    const made = (presses: NewRecordPress['presses'], others = 0, what: NewRecordPress['what'] = 'customer'): NewRecordPress => ({
      step: 8,
      what,
      label: what === 'customer' ? customer : 'Party 3 · 4 guests',
      presses,
      others,
      other: others ? 'made the same' : null,
    });
    const cases: [string, NewRecordPress, boolean][] = [
      ['shown saved, one record', made([{ text: '', own: 1 }]), true],
      ['shown saved, nothing recorded', made([{ text: '', own: 0 }]), false],
      ["shown saved, only the other till's record there", made([{ text: '', own: 0 }], 1), false],
      ['two records for one press', made([{ text: '', own: 2 }]), false],
      ['a plain failure, nothing recorded', made([{ text: 'Cannot reach the main PC.', own: 0 }]), true],
      ['a plain failure of a record it made', made([{ text: 'Cannot reach the main PC.', own: 1 }]), false],
      ['a plain failure while the other till made the same', made([{ text: 'Cannot reach the main PC.', own: 0 }], 1), true],
      ['nothing sent, and nothing made', made([{ text: 'Nothing was sent: this station could not read the current state from the main PC. The customer book could not be read.', own: 0 }]), true],
      ['nothing sent, and a record made', made([{ text: 'Nothing was sent: this station could not read the current state from the main PC. Cannot reach the main PC.', own: 1 }]), false],
      ['a failure, then pressed again: saved, one record', made([{ text: 'Cannot reach the main PC.', own: 0 }, { text: '', own: 1 }]), true],
      ['a failure, then pressed again: two records', made([{ text: 'Cannot reach the main PC.', own: 1 }, { text: '', own: 2 }]), false],
      ['its own and the other till’s listed since the press', made([{ text: since(customer, 2), own: 1 }], 1), true],
      ['the other till’s listed, its own not made', made([{ text: since(customer, 1), own: 0 }], 1), true],
      ['listed one, two there of which one its own: listing either holds', made([{ text: since(customer, 1), own: 1 }], 1), true],
      ['listed while nothing is there', made([{ text: since(customer, 1), own: 0 }]), false],
      ['may have saved, not known', made([{ text: 'No answer came back: the main PC may have saved this customer. Search for them before saving again.', own: 1 }]), true],
      ['the session ended under the press: not judged', made([{ text: null, own: 0 }]), true],
      ['a party shown added, one token', made([{ text: '', own: 1 }], 0, 'waiting'), true],
      ['a party shown added, only the other till’s token', made([{ text: '', own: 0 }], 1, 'waiting'), false],
      ['a party listed twice since the press', made([{ text: `No answer came back: the main PC may have recorded this. Since you pressed: ${party}, #8 Party 3 · 4 guests, by this press or at another station. Press “Add again” only if yours is not there.`, own: 1 }], 1, 'waiting'), true],
      ['a party cut, said failed, its token there', made([{ text: 'Cannot reach the main PC.', own: 1 }], 0, 'waiting'), false],
    ];
    for (const [name, record, holds] of cases)
      it(`${holds ? 'holds' : 'breaks'}: ${name}`, () => assert.deepEqual(rules(newRecordRule([record])), holds ? [] : [7], JSON.stringify(newRecordRule([record]))));
    it('says which press and what the main PC holds', () => {
      assert.match(newRecordRule([made([{ text: '', own: 0 }], 1)])[0].text, /the customer Book Guest 3 · 9845100003 at step 9: it was shown saved, and only the other till's same record is there: taken as this press's without saying so/);
      assert.match(newRecordRule([made([{ text: 'Cannot reach the main PC.', own: 0 }, { text: '', own: 2 }])])[0].text, /at step 9, pressed again: one press made 2 records/);
    });
  });

  describe(`rule 7: a WhatsApp bill queues one message a press, said sent only when its own is there (${recording('whatsapp-other-taken-as-sent')})`, () => {
    // Priya's "Send bill" to 98765 43210 on #00030 at step 3; wa-1 was there before; the other till's wa-2 came while hers was held.
    const LOST = 'No answer came back: the main PC may have recorded this. Since you pressed: a message of this bill to 98765 43210 was queued, by this press or at another station. Press “Send bill” only if yours is not there.';
    const CUT = 'Cannot reach the main PC. Check the network and try again.';
    const NOT_READ = 'Nothing was sent: this station could not read the current state from the main PC. Cannot reach the main PC.';
    const UNKNOWN = 'No answer came back: the bill may have been sent on WhatsApp. Look at its messages before you send it again.';
    const send = (presses: [string | null, string[]][], other: string[] | null = null): WhatsAppSend => ({
      step: 2,
      invoiceNumber: 'ST/2026-27/00030',
      phone: '98765 43210',
      presses: presses.map(([text, after], i) => ({ text, before: i === 0 ? ['wa-1'] : presses[i - 1][1], after })),
      other: other && { ids: other, said: 'sent' },
    });
    const cases: { name: string; send: WhatsAppSend; broken: boolean }[] = [
      { name: 'no fault: shown sent, its message there', send: send([['', ['wa-1', 'wa-2']]]), broken: false },
      { name: 'shown sent, nothing queued', send: send([['', ['wa-1']]]), broken: true },
      { name: 'shown sent, two queued by one press', send: send([['', ['wa-1', 'wa-2', 'wa-3']]]), broken: true },
      { name: 'answer lost: "since you pressed", its message there', send: send([[LOST, ['wa-1', 'wa-2']]]), broken: false },
      { name: '"since you pressed" with nothing new since the press', send: send([[LOST, ['wa-1']]]), broken: true },
      { name: 'held and cut, the other till sent it meanwhile: "since you pressed" names it', send: send([[LOST, ['wa-1', 'wa-2']]], ['wa-2']), broken: false },
      { name: 'held and cut, the other till sent it meanwhile: shown sent, only the other till’s message there', send: send([['', ['wa-1', 'wa-2']]], ['wa-2']), broken: true },
      { name: 'held, made after the other till’s: shown sent, both there', send: send([['', ['wa-1', 'wa-2', 'wa-3']]], ['wa-2']), broken: false },
      { name: 'dropped: a plain failure, nothing queued; pressed again and sent', send: send([[CUT, ['wa-1']], ['', ['wa-1', 'wa-2']]]), broken: false },
      { name: 'a plain failure while its message was queued', send: send([[CUT, ['wa-1', 'wa-2']]]), broken: true },
      { name: 'a plain failure while queued, pressed again: the customer gets two', send: send([[CUT, ['wa-1', 'wa-2']], ['', ['wa-1', 'wa-2', 'wa-3']]]), broken: true },
      { name: 'unread at the press: "Nothing was sent", nothing queued', send: send([[NOT_READ, ['wa-1']], ['', ['wa-1', 'wa-2']]]), broken: false },
      { name: '"Nothing was sent" while its message was queued', send: send([[NOT_READ, ['wa-1', 'wa-2']]]), broken: true },
      { name: 'unread after the answer: "may have been sent", queued or not', send: send([[UNKNOWN, ['wa-1', 'wa-2']]]), broken: false },
      { name: 'the session ended under the press: its words not judged, one message', send: send([[null, ['wa-1']]]), broken: false },
    ];
    for (const c of cases) it(c.name, () => assert.deepEqual([...new Set(rules(whatsAppRule([c.send])))], c.broken ? [7] : []));
    it('"Try again" on an undelivered message: said done only when it left the failed state, said failed only when it did not (unless the other till tried it again)', () => {
      const retried = (text: string | null, status: string, other: string | null = null) => ({ ...send([['', ['wa-1', 'wa-2']]]), retry: { id: 'wa-2', text, status, other } });
      const cases: [WhatsAppSend, boolean][] = [
        [retried('', 'queued'), false],
        [retried('', 'failed'), true],
        [retried('Cannot reach the main PC. Check the network and try again.', 'failed'), false],
        [retried('Cannot reach the main PC. Check the network and try again.', 'queued'), true],
        [retried('Only a failed message can be tried again.', 'queued', 'tried again'), false],
        [retried('No answer came back: the message may have been sent again. Look at its messages before you retry it.', 'failed'), false],
        [retried(null, 'failed'), false],
      ];
      for (const [c, broken] of cases) assert.deepEqual([...new Set(rules(whatsAppRule([c])))], broken ? [7] : [], JSON.stringify(c.retry));
    });
    it('names what the screen said and what the main PC holds', () => {
      assert.match(whatsAppRule([send([['', ['wa-1', 'wa-2']]], ['wa-2'])])[0].text, /the bill ST\/2026-27\/00030 sent on WhatsApp to 98765 43210 at step 3: it was shown sent, and none of this press's messages is there \(only the other till's: wa-2\)/);
    });
  });

  it(`rule 7: a booking seated by a new order makes one order, said seated only when its order seated it, never by the other till's order, and a plain failure never of a booking its order seated (${recording('seat-failure-unsaid')})`, () => {
    // Priya's "Start order" for Meera Pillai's booking on T11: her order ord-20; the other till marked it seated or opened ord-21.
    const seat = (text: string | null, seatedWith: string | null, orders = ['ord-20'], extra: Partial<SeatPress> = {}): SeatPress => ({
      step: 3, bookingId: 'res-1', table: 'T11', text, orders, status: seatedWith === null && !extra.status ? 'booked' : 'seated', seatedWith, otherOrder: null, other: null, ...extra,
    });
    const table: [string, SeatPress, boolean][] = [
      ['seated by its order, nothing said', seat('', 'ord-20'), false],
      ['said seated, still booked', seat('', null), true],
      ['said seated, marked seated at the other till meanwhile: stands as asked', seat('', null, ['ord-20'], { status: 'seated', other: 'marked it seated' }), false],
      ['said seated, seated by no order and nobody else marked it', seat('', null, ['ord-20'], { status: 'seated' }), true],
      ['said seated, cancelled', seat('', null, ['ord-20'], { status: 'cancelled' }), true],
      ['said seated, seated by the other till\'s order', seat('', 'ord-21', [], { otherOrder: 'ord-21', other: 'opened order #1013 on T11' }), true],
      ['two orders for one press', seat('', 'ord-20', ['ord-20', 'ord-22']), true],
      ['a plain failure, its order seated it', seat('The booking could not be marked seated: Cannot reach the main PC.', 'ord-20'), true],
      ['a plain failure, not seated', seat('The booking could not be marked seated: Cannot reach the main PC.', null), false],
      ['seated already by the other till, said so', seat('The booking could not be marked seated: This booking is seated already.', null, ['ord-20'], { status: 'seated' }), false],
      ['the table taken at the other till, no order made', seat('T11 already has order #1013.', null, [], { otherOrder: 'ord-21' }), false],
      ['may have been seated, and it is', seat('The booking could not be marked seated: No answer came back: the booking may have been marked seated. Look at the bookings before you try again.', 'ord-20'), false],
      ['the session ended under it', seat(null, null), false],
    ];
    for (const [what, press, breaks] of table) assert.deepEqual(rules(seatRule([press])), breaks ? [7] : [], what);
    assert.match(seatRule([seat('', null)])[0].text, /T11's booking seated by a new order at step 4: it was shown seated, and the booking is booked/);
  });

  it(`rule 7: Share Table makes one table of the typed name, said shared only when this press made it, never the other till's, and what is new since the press is named (${recording('shared-elsewhere-taken-as-made')})`, () => {
    // Priya shares T5 as "A"; the other till may share T5 A meanwhile (t-share-9).
    const share = (text: string | null, after: string[], otherTable: string | null = null): SharePress => ({ step: 6, name: 'T5 A', text, before: [], after, otherTable, other: otherTable ? 'shared T5 A' : null });
    const since = 'No answer came back: the main PC may have recorded this. Since you pressed: T5 A was made, by this press or at another station. Open T5 A';
    const table: [string, SharePress, boolean][] = [
      ['shared, made', share('', ['t-share-1']), false],
      ['said shared, nothing made', share('', []), true],
      ['said shared, the one made is the other till\'s', share('', ['t-share-9'], 't-share-9'), true],
      ['two tables of one name', share('', ['t-share-1', 't-share-2']), true],
      ['a plain failure of a table this press made', share('Cannot reach the main PC (the connection closed before the main PC answered).', ['t-share-1']), true],
      ['a plain failure, nothing made', share('Cannot reach the main PC (the connection closed before the main PC answered).', []), false],
      ['the name taken at the other till, said so', share('T5 A is already a table. Choose another name.', ['t-share-9'], 't-share-9'), false],
      ['what is new since the press, named', share(since, ['t-share-9'], 't-share-9'), false],
      ['what is new since the press, not named', share(since.replaceAll('T5 A', 'T5 B'), ['t-share-1']), true],
      ['the tables unread after it', share('No answer came back: the main PC may have recorded this. What the tables hold now could not be read: look at Dine-in before you share again.', ['t-share-1']), false],
      ['the session ended under it', share(null, []), false],
    ];
    for (const [what, press, breaks] of table) assert.deepEqual(rules(shareRule([press])), breaks ? [7] : [], what);
    assert.match(shareRule([share('', ['t-share-9'], 't-share-9')])[0].text, /T5 A shared at step 7: it was shown shared, and the T5 A made is the other till's/);
  });

  it(`rule 7: a kitchen press is said done only when its step or decision is held, said failed only when it is not held as its own, another screen's decision named as held, and the order's money follows the decision held (${recording('kitchen-decision-taken-as-own')})`, () => {
    const lost = 'No answer came back: the cancel request may have been answered. Look at the ticket before you answer it again.';
    const cut = 'Cannot reach the main PC (the connection closed before the main PC answered). Check that it is on and on the same network.';
    const keptFirst = 'Another kitchen screen answered this cancel request first: 1 × Egg Curry was already made and stays on the order.';
    const stoppedFirst = 'Another kitchen screen answered this cancel request first: stopped, 1 × Egg Curry is cancelled.';
    // Egg Curry ₹240 of an order of ₹460: stopped, ₹220 and none left; kept, ₹460 and one left.
    const stopped = { beforeMinor: 46000, dishMinor: 24000, afterMinor: 22000, dishLeft: 0 };
    const kept = { ...stopped, afterMinor: 46000, dishLeft: 1 };
    const k = (action: KitchenPress['action'], text: string | null, held: string, other: string | null = null, money?: KitchenPress['money']): KitchenPress => ({
      step: 3,
      action,
      asked: { line: 'preparing', ticket: 'ready', accept: 'accepted', reject: 'rejected' }[action],
      text,
      held,
      other,
      ...(money ? { money } : {}),
    });
    const cases: [string, KitchenPress, boolean][] = [
      ['dish said done, at preparing', k('line', '', 'preparing'), false],
      ['dish said done, moved further by another screen', k('line', '', 'ready', 'ready'), false],
      ['dish said done, still sent', k('line', '', 'sent'), true],
      ['dish cut, said failed, still sent', k('line', cut, 'sent'), false],
      ['dish said failed (not "may have"), at preparing by this press', k('line', cut, 'preparing'), true],
      ['dish refused as moved on by another screen, said so', k('line', 'Egg Curry is ready already.', 'ready', 'ready'), false],
      ['dish may have moved on, at preparing', k('line', 'No answer came back: the dish may have been moved on. Look at the ticket before you tap it again.', 'preparing'), false],
      ['ticket said done, still preparing', k('ticket', '', 'preparing'), true],
      ['ticket said done, served by another screen', k('ticket', '', 'served', 'served'), false],
      ['session ended under the press: not judged', k('ticket', null, 'preparing'), false],
      ['stop said done, stopped, money off', k('accept', '', 'accepted', null, stopped), false],
      // Priya's Stopped cut at the main PC while another kitchen screen kept the dish; the read-back found it answered and said nothing.
      ['stop said done, kept by another screen (silently)', k('accept', '', 'rejected', 'rejected', kept), true],
      ['stop told kept first by another screen, kept', k('accept', keptFirst, 'rejected', 'rejected', kept), false],
      ['stop told stopped first, kept held', k('accept', stoppedFirst, 'rejected', 'rejected', kept), true],
      ['stop cut, said failed, still waiting, money stays', k('accept', cut, 'pending', null, kept), false],
      ['stop said failed, stopped by this press', k('accept', cut, 'accepted', null, stopped), true],
      ['stop refused: the same decision made at another screen', k('accept', 'This request was already answered.', 'accepted', 'accepted', stopped), false],
      ['stop may have been made, stopped', k('accept', lost, 'accepted', null, stopped), false],
      ['keep said done, kept, money stays', k('reject', '', 'rejected', null, kept), false],
      ['keep said done, stopped by another screen (silently)', k('reject', '', 'accepted', 'accepted', stopped), true],
      ['stopped, the dish still on the order\'s money', k('accept', '', 'accepted', null, { ...stopped, afterMinor: 46000 }), true],
      ['stopped, the dish still on the order', k('accept', '', 'accepted', null, { ...stopped, dishLeft: 1 }), true],
      ['kept, the dish taken off the money', k('reject', '', 'rejected', null, { ...kept, afterMinor: 22000 }), true],
      ['still waiting, the dish taken off', k('accept', cut, 'pending', null, { ...kept, dishLeft: 0, afterMinor: 22000 }), true],
    ];
    for (const [name, press, breaks] of cases) assert.deepEqual(rules(kitchenRule([press])), breaks ? [7] : [], name);
    assert.match(kitchenRule([k('accept', '', 'rejected', 'rejected', kept)])[0].text, /the cancel request accepted at a kitchen screen at step 4: nothing was said, as if done, and the main PC holds it rejected/);
  });

  describe('rule 5: the record and the screens agree', () => {
    const qrAt = (s: number): DevQr => ({ id: 'upi-1', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'waiting', amountMinor: 225800, provider: '', reference: 'R1', utr: null, createdAt: iso(s), closeReason: null });
    it(`no money is taken here once the page had to read a record that cannot be read (${recording('unreadable-taken-as-empty')})`, () => {
      const base = { recordFaults: [{ station: 'here' as const, state: 'unreadable' as const, from: at(1), to: null }], qrAsks: [{ station: 'here' as const, at: at(4) }] };
      const read = history({ ...base, pageLoads: [{ station: 'here' as const, at: at(2) }], snapshots: [snapshot(0), snapshot(5, { qrs: [qrAt(4)] })] });
      assert.match(rule5(read, 1, false)[0].text, /QR upi-1 of ₹2,258.00 on ST\/2026-27\/00030 was made here while this station's record could not be read/);
      const heldInMemory = history({ ...base, snapshots: [snapshot(0), snapshot(5, { qrs: [qrAt(4)] })] });
      assert.deepEqual(rule5(heldInMemory, 1, false), []);
    });
    it('at the other till too, once its page read its record that cannot be read; this station\'s damage is not the other\'s', () => {
      const paidThere = snapshot(6, { bills: [bill({ payments: [pay(10000, 'r9', { byId: 'u-owner', shiftId: 'shift-2', at: iso(5) })] })] });
      const pressThere = press({ station: 'there', by: 'anita', requestIds: ['r9'], at: at(5) });
      const base = { presses: [pressThere], snapshots: [snapshot(0), paidThere] };
      const there = history({ ...base, recordFaults: [{ station: 'there' as const, state: 'unreadable' as const, from: at(1), to: null }], pageLoads: [{ station: 'there' as const, at: at(4) }] });
      assert.match(rule5(there, 1, false)[0].text, /₹100.00 Cash was recorded on ST\/2026-27\/00030 at the other till while the second station's record could not be read/);
      const readBefore = history({ ...base, recordFaults: [{ station: 'there' as const, state: 'unreadable' as const, from: at(1), to: null }], pageLoads: [{ station: 'there' as const, at: at(0.5) }] });
      assert.deepEqual(rule5(readBefore, 1, false), []);
      const hereDamaged = history({ ...base, recordFaults: [{ station: 'here' as const, state: 'unreadable' as const, from: at(1), to: null }], pageLoads: [{ station: 'here' as const, at: at(4) }] });
      assert.deepEqual(rule5(hereDamaged, 1, false), []);
    });
    it('a checkout offers no money on a bill whose payment the record does not know', () => {
      const kept = { kind: 'payment', id: 'pay:r1', state: 'unknown', text: '₹1,000.00 Cash', invoiceNumber: 'ST/2026-27/00030', by: { id: 'u-cashier' } };
      const offering = (takesMoney: boolean) =>
        history({
          sights: [sight(3, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts: [], takesMoney } })],
          snapshots: [snapshot(0), snapshot(3, { owed: { here: { readable: true, entries: [kept] }, there: { readable: true, entries: [] } } })],
        });
      assert.deepEqual(rules(rule5(offering(true), 1, false)), [5]);
      assert.deepEqual(rule5(offering(false), 1, false), []);
      // Settled, a payment still not known is not what a person has to see or do.
      assert.match(rule5(offering(false), 1, true)[0].text, /still not known after settling/);
    });
    it(`a QR the main PC made for an ask here is never said not made without "may have been made" (${recording('qr-not-kept')})`, () => {
      const qr: DevQr = { id: 'upi-2', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'waiting', amountMinor: 50000, provider: '', reference: 'R2', utr: null, createdAt: iso(4.2), closeReason: null };
      const asked = (text: string) =>
        history({ qrAsks: [{ station: 'here', at: at(4) }], qrAsksSaid: [{ askedAt: at(4), at: at(5), invoiceNumber: 'ST/2026-27/00030', text }], snapshots: [snapshot(5, { qrs: [qr] })] });
      assert.deepEqual(rules(qrAsksRule7(asked('Cannot reach the main PC (the connection closed before the main PC answered).'), snapshot(5, { qrs: [qr] }))), [7]);
      assert.deepEqual(qrAsksRule7(asked('No answer came back when Priya asked for a UPI QR of ₹500.00: it may have been made.'), snapshot(5, { qrs: [qr] })), []);
    });
    it('a QR live at the main PC is kept by the record of the station that asked for it', () => {
      const qr: DevQr = { id: 'upi-1', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'waiting', amountMinor: 225800, provider: '', reference: 'R1', utr: null, createdAt: iso(4), closeReason: null };
      const kept = { kind: 'qr', id: 'qr:upi-1', upiId: 'upi-1', state: 'live', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', by: { id: 'u-cashier' } };
      const settled = (entries: Record<string, unknown>[]) =>
        history({ qrAsks: [{ station: 'here', at: at(4) }], snapshots: [snapshot(0), snapshot(9, { qrs: [qr], owed: { here: { readable: true, entries }, there: { readable: true, entries: [] } } })] });
      assert.match(rule5(settled([]), 1, true)[0].text, /QR upi-1 of ₹2,258.00 on ST\/2026-27\/00030 is live at the main PC, and the record of the station that made it \(here\) does not keep it/);
      assert.deepEqual(rule5(settled([kept]), 1, true), []);
    });
    it(`a refusal leaves the record only by "Seen" or said in its bill's checkout as it goes (${recording('refusal-silenced-by-opening')})`, () => {
      const refused = { kind: 'payment', id: 'pay:r1', state: 'refused', text: '₹1,000.00 Cash', invoiceNumber: 'ST/2026-27/00030', by: { id: 'u-cashier' } };
      const checkout = (texts: string[]) => sight(3, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts, takesMoney: false } });
      const cases: [string, Partial<TrialRecord>, boolean][] = [
        ['its checkout opened, drawing nothing', { sights: [checkout([])] }, true],
        ['its checkout says it', { sights: [checkout(['₹1,000.00 Cash for bill ST/2026-27/00030 (T7) was not recorded: Bill is paid. Give the money back.'])] }, false],
        ['"Seen" pressed', { sights: [checkout([])], seens: [{ station: 'here', at: at(2.5) }] }, false],
      ];
      for (const [name, parts, broken] of cases) {
        const record = history({ ...parts, snapshots: [snapshot(2, { owed: { here: { readable: true, entries: [refused] }, there: { readable: true, entries: [] } } }), snapshot(3)] });
        assert.deepEqual(rules(rule5(record, 1, false)), broken ? [5] : [], name);
      }
    });
    it(`a refusal on a bill paid before it came asks only to give the money back; a hold on a paid bill can be ended (${recording('closed-bill-hold-left')})`, () => {
      const refused = { kind: 'payment', id: 'pay:r1', requestId: 'r1', state: 'refused', text: '₹1,000.00 Cash', invoiceNumber: 'ST/2026-27/00030', billId: 'bill-4', by: { id: 'u-cashier' } };
      const paidAt = (s: number) => bill({ status: 'paid', paidMinor: 225800, dueMinor: 0, payments: [pay(225800, 'other', { byId: 'u-owner', shiftId: 'shift-2', at: iso(s) })] });
      const kept = (entry: Record<string, unknown>, paid: number) =>
        history({
          payAnswers: [{ station: 'here', requestId: 'r1', at: at(3), status: 409, message: 'This bill is paid.' }],
          snapshots: [snapshot(0), snapshot(9, { bills: [paidAt(paid)], owed: { here: { readable: true, entries: [entry] }, there: { readable: true, entries: [] } } })],
        });
      assert.match(rule5(kept(refused, 2), 1, false)[0].text, /keeps the refusal of ₹1,000.00 Cash on ST\/2026-27\/00030 as one to take again; the bill was paid before it was refused/);
      assert.deepEqual(rule5(kept({ ...refused, billClosed: true }, 2), 1, false), []);
      assert.deepEqual(rule5(kept(refused, 4), 1, false), [], 'paid after the refusal');
      // Vikram looked for "End this hold" on the paid bill's view; the record held Priya's payment, stopped by a restart.
      const stopped = { kind: 'payment', id: 'pay:r1', state: 'sending', text: '₹1,000.00 Cash', invoiceNumber: 'ST/2026-27/00030', at: iso(1), by: { id: 'u-cashier', name: 'Priya Nair' } };
      const looked = (loads: number[]) =>
        history({
          holdsLeft: [{ step: 5, at: at(5), invoiceNumber: 'ST/2026-27/00030', by: 'vikram' }],
          pageLoads: loads.map((s) => ({ station: 'here' as const, at: at(s) })),
          snapshots: [snapshot(4, { owed: { here: { readable: true, entries: [stopped] }, there: { readable: true, entries: [] } } }), snapshot(5)],
        });
      assert.match(rule5(looked([2]), 1, false)[0].text, /vikram found no "End this hold" on ST\/2026-27\/00030, which this station holds for Priya Nair's ₹1,000.00 Cash/);
      assert.deepEqual(rule5(looked([]), 1, false), [], 'the page that pressed it may be sending it');
    });
    it(`no QR is cancelled at once for want of room in the record that asked for it (${recording('qr-asked-without-room')})`, () => {
      const qr: DevQr = { id: 'upi-2', billId: 'bill-4', invoiceNumber: 'ST/2026-27/00030', status: 'cancelled', amountMinor: 10000, provider: '', reference: 'R2', utr: null, createdAt: iso(4.2), closeReason: 'This station could not keep it in its record' };
      const made = (parts: Partial<TrialRecord>) => history({ qrAsks: [{ station: 'here', at: at(4) }], snapshots: [snapshot(0), snapshot(5, { qrs: [qr] })], ...parts });
      assert.match(rule5(made({}), 1, false)[0].text, /QR upi-2 of ₹100.00 on ST\/2026-27\/00030 was made for this station and cancelled at once/);
      assert.deepEqual(rule5(made({ recordFaults: [{ station: 'here', state: 'unwritable', from: at(3), to: null }] }), 1, false), [], 'a record that cannot be written');
    });
    it('a refusal kept once settled is said by the screen up: its amount, its bill and that it was not recorded', () => {
      const refused = { kind: 'payment', id: 'pay:r1', state: 'refused', text: '₹1,000.00 Cash', invoiceNumber: 'ST/2026-27/00030', by: { id: 'u-cashier' } };
      const cases: [string, Partial<Sight>, boolean][] = [
        ['the dock says it', { notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash for bill ST/2026-27/00030 (T7) was not recorded: Bill is paid. Give the money back or take the payment again.'] }, false],
        ['its checkout says it', { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts: ['₹1,000.00 Cash was not recorded: Bill is paid.'], takesMoney: false } }, false],
        ['a text only holds its amount', { notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash is recorded.'] }, true],
        ['another bill’s checkout says it', { checkout: { title: 'Bill ST/2026-27/00031', invoiceNumber: 'ST/2026-27/00031', errors: [], texts: ['₹1,000.00 Cash was not recorded: Bill is paid.'], takesMoney: false } }, true],
      ];
      for (const [name, seen, broken] of cases) {
        const record = history({ sights: [sight(3, seen)], snapshots: [snapshot(0), snapshot(3, { owed: { here: { readable: true, entries: [refused] }, there: { readable: true, entries: [] } } })] });
        assert.deepEqual(rules(rule5(record, 1, true)), broken ? [5] : [], name);
      }
    });
  });

  it(`rule 6: nothing shown done that the main PC does not hold; no "not recorded" of a recorded payment (${recording('charge-done-on-replay')})`, () => {
    const paidTitle = history({ sights: [sight(2, { checkout: { title: 'Paid · ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts: [], takesMoney: false } })], snapshots: [snapshot(0), snapshot(2)] });
    assert.deepEqual(rules(rule6(paidTitle, 1, false)), [6]);
    const charge = history({ charges: [{ step: 2, amountMinor: 5500, done: true, heldMinor: 7000 }], snapshots: [snapshot(0), snapshot(2)] });
    assert.match(rule6(charge, 1, false)[0].text, /closed as done for ₹55.00; the main PC holds ₹70.00/);
    const recorded = snapshot(9, { bills: [bill({ payments: [pay(100000, 'r1')] })] });
    const saidNot = history({ presses: [press()], sights: [sight(3, { notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash was not recorded: The bill changed meanwhile.'] })], snapshots: [recorded] });
    assert.deepEqual(rules(rule6(saidNot, 0, true)), [6]);
    const saidDone = history({ presses: [press()], sights: [sight(3, { notices: ['Bill ST/2026-27/00030: ₹1,000.00 Cash is recorded.'] })], snapshots: [snapshot(9)] });
    assert.deepEqual(rules(rule6(saidDone, 0, true)), [6]);
    const confirmed = (payments: DevBill['payments']) =>
      history({
        sights: [sight(2, { checkout: { title: 'Bill ST/2026-27/00030', invoiceNumber: 'ST/2026-27/00030', errors: [], texts: ['Last PayNest payment confirmed (₹500.00, Ref BNK400000001).'], takesMoney: true } })],
        snapshots: [snapshot(0), snapshot(2, { bills: [bill({ payments })] })],
      });
    assert.match(rule6(confirmed([]), 1, false)[0].text, /PayNest's payment of ₹500.00 \(Ref BNK400000001\) was confirmed; ST\/2026-27\/00030 at the main PC holds no such payment/);
    assert.deepEqual(rule6(confirmed([pay(50000, null, { methodName: 'UPI', reference: 'BNK400000001' })]), 1, false), []);
    assert.equal(money(225800), '₹2,258.00');
  });

  it(`rule 6: an ended hold names what the bill holds now; Pay names what it sends (${recording('ended-hold-told-as-at-end')}, ${recording('pay-label-names-due')})`, () => {
    const recorded = snapshot(9, { bills: [bill({ payments: [pay(100000, 'r1')] })] });
    const ended = (shows: string) => history({ presses: [press()], sights: [sight(8, { notices: [`₹1,000.00 Cash for bill ST/2026-27/00030 (T7) was ended by Vikram Shah; the bill shows now: ${shows}`] })], snapshots: [recorded] });
    assert.deepEqual(rules(rule6(ended('no payments; ₹2,258.00 due.'), 0, true)), [6]);
    assert.deepEqual(rule6(ended('₹1,000.00 Cash; ₹1,258.00 due.'), 0, true), []);
    const labelled = (label: string) => history({ presses: [press({ step: 1, label })], snapshots: [snapshot(0), snapshot(1)] });
    assert.match(rule6(labelled('Pay ₹2,258.00'), 1, false)[0].text, /on "Pay ₹2,258.00" sent ₹1,000.00 Cash/);
    assert.deepEqual(rule6(labelled('Pay ₹1,000.00'), 1, false), []);
  });

  describe('rule 7: a write shown done is held as typed, none held twice, none held said failed, food for a table on its order', () => {
    const refundOf = (by: 'shift-1' | 'shift-2') => ({ billId: 'bill-1', kind: 'refund', methodName: 'Cash', amountMinor: 2000, shiftId: by });
    // The main PC after each step: T7's order, P1's takeaway, the shifts with their refunds and cash moves, the print jobs, T2's Butter Naan.
    const world = (s: number, o: { type?: string; refunds?: ('shift-1' | 'shift-2')[]; moves?: number; jobs?: number; naan?: number; asked?: number; dishAt?: Record<string, number>; closed?: number } = {}) =>
      snapshot(s, {
        orders: [
          devOrder({ id: 'ord-10', orderNumber: 1010, orderType: o.type ?? 'takeaway', tableName: null, billId: null }),
          devOrder({
            id: 'ord-4',
            orderNumber: 1004,
            tableName: 'T2',
            billId: null,
            lines: [{ id: 'l-naan', itemName: 'Butter Naan', quantity: o.naan ?? 3, status: 'preparing', held: false }],
            changes: Array.from({ length: o.asked ?? 0 }, (_, i) => ({ id: `c${i}`, lineId: 'l-naan', quantity: 1, status: 'pending', requestedById: 'u-cashier' })),
          }),
          ...Object.entries(o.dishAt ?? {}).map(([table, quantity], i) =>
            devOrder({ id: `ord-${20 + i}`, orderNumber: 1020 + i, tableName: table, billId: null, lines: [{ id: `d${i}`, itemName: 'Egg Bhurji', quantity, status: 'new', held: false }] }),
          ),
        ],
        shifts: ['shift-1', 'shift-2'].map((id) => ({
          id,
          staffId: id === 'shift-1' ? 'u-cashier' : 'u-manager',
          openedAt: iso(-3600),
          closedAt: id === 'shift-1' && o.closed !== undefined ? iso(s) : null,
          countedCashMinor: id === 'shift-1' ? (o.closed ?? null) : null,
          cashMoves: id === 'shift-1' ? Array.from({ length: o.moves ?? 0 }, () => ({ kind: 'in' as const, amountMinor: 10000, reason: 'Drawer, step 1', at: iso(s) })) : [],
          payments: (o.refunds ?? []).filter((x) => x === id).map((x) => refundOf(x)),
        })),
        printJobs: Array.from({ length: o.jobs ?? 0 }, () => ({ at: iso(s), billId: 'bill-4', kind: 'kot' as const, byId: 'u-cashier', deviceId: 'dev-1' })),
      });
    const intent = (kind: WriteIntent['kind'], target: string, typed: string | number, presses: [number, WriteIntent['presses'][number]['shown'], string?][]): WriteIntent => ({
      id: 1,
      kind,
      by: 'priya',
      target,
      typed,
      from: 0,
      presses: presses.map(([step, shown, text]) => ({ step, at: at(step), shown, text: text ?? '' })),
    });
    const lost = 'Cannot reach the main PC (the connection closed before the main PC answered).';
    const merged = { ...world(0), groups: [{ id: 'merge-1', orderIds: ['ord-4', 'ord-6'], billId: null }] };
    const cases: { name: string; writes: WriteIntent[]; before?: Snapshot; after: Snapshot; between?: Snapshot[]; others?: OtherWrite[]; broken: boolean }[] = [
      { name: `taken apart, the first press's failure still said (${recording('unmerge-error-left')})`, writes: [intent('unmerge', 'ord-4', 'unmerge', [[1, 'failed', lost], [1, 'failed', lost]])], before: merged, after: world(1), broken: true },
      {
        name: `merged while the other till moved T9's order, said failed (${recording('merge-read-by-table-name')})`,
        writes: [intent('merge', 'ord-4', 'merge', [[1, 'failed', lost]])],
        others: [{ kind: 'moveTable', step: 1, at: at(1), target: 'ord-6', typed: 'T4', by: 'vikram', ok: true }],
        after: { ...merged, step: 1, at: at(1) },
        broken: true,
      },
      { name: 'merged while the other till moved T9’s order, shown done', writes: [intent('merge', 'ord-4', 'merge', [[1, 'done']])], after: { ...merged, step: 1, at: at(1) }, broken: false },
      { name: 'taken apart and shown so', writes: [intent('unmerge', 'ord-4', 'unmerge', [[1, 'failed', lost], [1, 'done']])], before: merged, after: world(1), broken: false },
      { name: 'a switch shown done that the order holds', writes: [intent('switchType', 'ord-10', 'delivery', [[1, 'done']])], after: world(1, { type: 'delivery' }), broken: false },
      { name: `a switch shown done, the order switched back at the other till (${recording('switch-replayed')})`, writes: [intent('switchType', 'ord-10', 'delivery', [[1, 'mayHave'], [1, 'done']])], after: world(1), broken: true },
      { name: 'a refund shown done that her own drawer holds', writes: [intent('refund', 'bill-1', 2000, [[1, 'done']])], after: world(1, { refunds: ['shift-1'] }), broken: false },
      { name: `a refund shown done, nothing in her drawer (${recording('refund-assumed-done')})`, writes: [intent('refund', 'bill-1', 2000, [[1, 'done']])], after: world(1), broken: true },
      { name: `a refund shown done: only another person’s identical refund (${recording('refund-taken-for-another')})`, writes: [intent('refund', 'bill-1', 2000, [[1, 'done']])], after: world(1, { refunds: ['shift-2'] }), broken: true },
      { name: 'one refund pressed twice over, two in her drawer', writes: [intent('refund', 'bill-1', 2000, [[1, 'mayHave'], [1, 'done']])], after: world(1, { refunds: ['shift-1', 'shift-1'] }), broken: true },
      { name: 'a refund said failed that her drawer holds', writes: [intent('refund', 'bill-1', 2000, [[1, 'failed', lost]])], after: world(1, { refunds: ['shift-1'] }), broken: true },
      {
        name: 'her shift closed, a refund shown done that the bill holds by her in no shift, another person’s identical one beside it',
        writes: [intent('refund', 'bill-1', 2000, [[1, 'mayHave'], [1, 'done']])],
        others: [{ kind: 'refund', step: 1, at: at(1), target: 'bill-1', typed: 2000, by: 'vikram', ok: true }],
        after: { ...world(1, { refunds: ['shift-2'] }), bills: [bill({ id: 'bill-1', payments: [pay(2000, null, { id: 'r-1', kind: 'refund', shiftId: null })] })] },
        broken: false,
      },
      {
        name: 'her shift closed, a refund shown done: the bill holds only another person’s identical one',
        writes: [intent('refund', 'bill-1', 2000, [[1, 'mayHave'], [1, 'done']])],
        others: [{ kind: 'refund', step: 1, at: at(1), target: 'bill-1', typed: 2000, by: 'vikram', ok: true }],
        after: { ...world(1, { refunds: ['shift-2'] }), bills: [bill({ id: 'bill-1', payments: [pay(2000, null, { id: 'r-1', kind: 'refund', byId: 'u-manager', shiftId: null })] })] },
        broken: true,
      },
      { name: 'a refund said to be maybe made that her drawer holds', writes: [intent('refund', 'bill-1', 2000, [[1, 'mayHave', 'No answer came back: the main PC may have recorded this.']])], after: world(1, { refunds: ['shift-1'] }), broken: false },
      {
        name: 'her cash in done, her own second session’s identical one beside it',
        writes: [intent('cashIn', 'shift-1', 'Drawer, step 1', [[1, 'done']])],
        others: [{ kind: 'cashIn', step: 1, at: at(1), target: 'shift-1', typed: 'Drawer, step 1', by: 'priya', ok: true }],
        after: world(1, { moves: 2 }),
        broken: false,
      },
      {
        name: `her cash in done, only her second session’s made (${recording('cash-in-taken-for-another')})`,
        writes: [intent('cashIn', 'shift-1', 'Drawer, step 1', [[1, 'done']])],
        others: [{ kind: 'cashIn', step: 1, at: at(1), target: 'shift-1', typed: 'Drawer, step 1', by: 'priya', ok: true }],
        after: world(1, { moves: 1 }),
        broken: true,
      },
      { name: `her cash in done, nothing in her drawer (${recording('cash-move-assumed-done')})`, writes: [intent('cashIn', 'shift-1', 'Drawer, step 1', [[1, 'done']])], after: world(1), broken: true },
      { name: `a KOT said failed that printed (${recording('print-said-failed')})`, writes: [intent('printKot', 'bill-4', 'printKot', [[1, 'failed', lost]])], after: world(1, { jobs: 1 }), broken: true },
      { name: `the shift's close said failed when its answer was lost and its read-back cut, closed as typed (${recording('recheck-cut-said-failed')})`, writes: [intent('closeShift', 'shift-1', 20000, [[1, 'failed', lost]])], after: world(1, { closed: 20000 }), broken: true },
      { name: 'a KOT pressed again after a failure, printed twice', writes: [intent('printKot', 'bill-4', 'printKot', [[1, 'failed', lost], [1, 'done']])], after: world(1, { jobs: 2 }), broken: true },
      { name: `the shift said closed elsewhere, closed with the count typed here (${recording('close-shift-said-elsewhere')})`, writes: [intent('closeShift', 'shift-1', 20000, [[1, 'failed', 'This shift was already closed elsewhere.']])], after: world(1, { closed: 20000 }), broken: true },
      { name: 'two of three naans wanted, the kitchen asked for one', writes: [intent('lineQty', 'ord-4', 2, [[1, 'done']])], after: world(1, { asked: 1 }), broken: false },
      { name: `two wanted, the kitchen asked, said failed when the dish's history read after it was cut (${recording('history-read-said-change-failed')})`, writes: [intent('lineQty', 'ord-4', 2, [[1, 'failed', lost]])], after: world(1, { asked: 1 }), broken: true },
      { name: `two wanted, then two typed again in a dialog that started from three (${recording('line-cancel-asked-twice')})`, writes: [intent('lineQty', 'ord-4', 2, [[1, 'done']]), { ...intent('lineQty', 'ord-4', 2, [[1, 'done']]), id: 2 }], after: world(1, { asked: 2 }), broken: true },
      {
        name: 'two wanted after the other till asked for one: one more asked',
        writes: [intent('lineQty', 'ord-4', 1, [[1, 'done']])],
        others: [{ kind: 'lineQty', step: 0, at: at(0.5), target: 'ord-4', typed: 2, by: 'vikram', ok: true }],
        after: world(1, { asked: 2 }),
        broken: false,
      },
      {
        name: 'one wanted, said “The main PC is busy…” with nothing asked, then one typed again in a dialog opened anew and shown done: what stays is the second press’s',
        writes: [intent('lineQty', 'ord-4', 1, [[1, 'failed', 'The main PC is busy. Try again in a moment.']]), { ...intent('lineQty', 'ord-4', 1, [[2, 'done']]), id: 2, from: 1 }],
        before: world(0, { asked: 1 }),
        between: [world(1, { asked: 1 })],
        after: world(2, { asked: 2 }),
        broken: false,
      },
      {
        name: 'one wanted, said “The main PC is busy…” while the kitchen was asked, then nothing pressed again',
        writes: [intent('lineQty', 'ord-4', 1, [[1, 'failed', 'The main PC is busy. Try again in a moment.']])],
        before: world(0, { asked: 1 }),
        after: world(1, { asked: 2 }),
        broken: true,
      },
      { name: `a discount shown applied, none on the bill (${recording('discount-assumed-applied')})`, writes: [intent('discount', 'bill-4', 5, [[1, 'done']])], after: world(1), broken: true },
      {
        name: 'a discount said failed (dropped), then given again and shown applied: the bill’s discount is the second’s',
        writes: [intent('discount', 'bill-4', 10, [[1, 'failed', lost]]), { ...intent('discount', 'bill-4', 10, [[2, 'done']]), id: 2, from: 1 }],
        between: [{ ...world(1), bills: [bill()] }],
        after: { ...world(2), bills: [bill({ discountMinor: 21500 })] },
        broken: false,
      },
      { name: 'a discount shown applied that the bill holds', writes: [intent('discount', 'bill-4', 5, [[1, 'done']])], after: { ...world(1), bills: [bill({ discountMinor: 11290 })] }, broken: false },
      { name: 'a dish for T1 on T1’s order', writes: [intent('tableDish', 'T1', 'Egg Bhurji', [[1, 'done']])], after: world(1, { dishAt: { T1: 1 } }), broken: false },
      { name: `a dish for T1 on the order moved to T3 (${recording('creation-opens-moved-order')})`, writes: [intent('tableDish', 'T1', 'Egg Bhurji', [[1, 'done']])], after: world(1, { dishAt: { T3: 1 } }), broken: true },
      {
        name: 'a tap on reserved T11 made nothing; the dish pressed later for T1 is on T1’s new order',
        writes: [intent('tableDish', 'T11', 'Egg Bhurji', [[1, 'none', 'T11 is reserved']]), { ...intent('tableDish', 'T1', 'Egg Bhurji', [[2, 'done']]), id: 2 }],
        between: [world(1)],
        after: world(2, { dishAt: { T1: 1 } }),
        broken: false,
      },
      {
        name: 'a dish put on T1’s order, that order moved on to T3 by the other till after',
        writes: [intent('tableDish', 'T1', 'Egg Bhurji', [[1, 'done']])],
        others: [{ kind: 'moveTable', step: 2, at: at(2), target: 'ord-20', typed: 'T3', by: 'vikram', ok: true }],
        between: [world(1, { dishAt: { T1: 1 } })],
        after: world(2, { dishAt: { T3: 1 } }),
        broken: false,
      },
      {
        name: 'a dish pressed again for T1 lands on the order moved to T3, the first press’s dish on T1',
        writes: [intent('tableDish', 'T1', 'Egg Bhurji', [[1, 'done'], [3, 'done']])],
        between: [world(1, { dishAt: { T1: 1 } }), world(2, { dishAt: { T3: 1 } })],
        after: world(3, { dishAt: { T3: 2 } }),
        broken: true,
      },
    ];
    for (const c of cases) {
      it(c.name, () => {
        const snapshots = [c.before ?? world(0), ...(c.between ?? []), c.after];
        const record = history({ writes: c.writes, otherWrites: c.others ?? [], snapshots });
        assert.deepEqual([...new Set(rules(rule7(record, snapshots.length - 1, true)))], c.broken ? [7] : []);
      });
    }
  });
});

describe('the money trial: its mutants, recorded', () => {
  it('the rules break on a recording of every mutant’s story (the cases above)', () => {
    assert.deepEqual(MUTANTS.map((m) => m.name).filter((name) => !storiesRecorded.has(name)), []);
  });
});
