// The trial's mutants: known faults of the interface put back, one patch of
// web/src each (lib/trial/mutants/<name>.patch), with the story of a history
// that meets the fault. `bash scripts/money-trial.sh --mutants` builds the
// interface with each patch and runs it under the default weights on seeds
// from a range picked at random, each seed also run on the code as it is;
// a history whose story did not happen does not try the mutant. A mutant
// the trial does not catch is a hole in the trial: widen the trial, never
// drop the mutant.

import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { generate, readWeights } from './generator.ts';
import type { FaultWindow } from './record.ts';
import type { Step } from './steps.ts';

export const MUTANTS_DIR = join(dirname(fileURLToPath(import.meta.url)), 'mutants');

export interface Mutant {
  /** Its patch: mutants/<name>.patch. */
  name: string;
  /** The fault it puts back, as a person at the till would meet it. */
  fault: string;
  /** The rule it breaks. */
  rule: number;
  /** A preset (and values) that draws its story. */
  weights: string;
  /** Whether a history holds its story: the seeds run are those whose history does. */
  story: (steps: Step[]) => boolean;
}

/** A step of a kind, by its index, matching. */
const some = (steps: Step[], match: (s: Step, i: number) => boolean) => steps.some(match);
const faultOn = (s: Step, route: string, kinds: string[], times = 1) => 'fault' in s && s.fault?.route === route && kinds.includes(s.fault.kind) && s.fault.times >= times;
/** What happens to the second station's program or record alone: it does not come between the steps of a story at this one. */
const aside = (s: Step) => s.kind === 'otherRestart' || s.kind === 'otherReload' || s.kind === 'otherRecord';
/** A step followed by the given kinds right after it (the second station's own events aside). */
const then = (steps: Step[], i: number, ...kinds: string[]) => {
  const next = steps.slice(i + 1).filter((s) => !aside(s));
  return kinds.every((k, j) => {
    const s = next[j];
    return s !== undefined && (s.kind === k || (s.kind === 'other' && `other ${s.action}` === k) || (s.kind === 'otherWrite' && `otherWrite ${s.write}` === k));
  });
};

export const MUTANTS: Mutant[] = [
  {
    name: 'lost-payment-dropped',
    fault: 'a payment that gets no answer is said "may or may not be recorded" and dropped from the record, never sent again',
    rule: 1,
    weights: 'lostPayments,steps=6',
    story: (steps) => some(steps, (s) => s.kind === 'pay' && faultOn(s, 'payments', ['drop'])),
  },
  {
    name: 'refusal-dropped',
    fault: 'a refusal that comes while its checkout is closed is dropped from the record instead of kept for its presser',
    rule: 1,
    weights: 'refusals,steps=5',
    story: (steps) => some(steps, (s, i) => s.kind === 'pay' && faultOn(s, 'payments', ['held']) && then(steps, i, 'closeCheckout', 'other paysAll')),
  },
  {
    name: 'payment-repeat-new-id',
    fault: 'a payment whose answer was lost is sent again with a new requestId',
    rule: 1,
    weights: 'lostPayments,steps=6',
    story: (steps) => some(steps, (s) => s.kind === 'pay' && (s.method === 'cash' || s.method === 'card') && faultOn(s, 'payments', ['loseAnswer'])),
  },
  {
    name: 'unreadable-taken-as-empty',
    fault: 'a record that cannot be read is taken as empty: money is taken at a station that does not know what it owes',
    rule: 5,
    weights: 'recordFaults,steps=8',
    story: (steps) =>
      some(steps, (s, i) => s.kind === 'record' && s.state === 'unreadable' && some(steps.slice(i + 1, i + 6), (n) => n.kind === 'reload' || n.kind === 'restart') && some(steps.slice(i + 2, i + 8), (n) => ['pay', 'newQr'].includes(pressOf(n).kind))),
  },
  {
    name: 'qr-not-kept',
    fault: 'a UPI QR is asked for before the record keeps the ask: one made without an answer is said not made, and is nobody’s to watch',
    rule: 7,
    weights: 'qrs,steps=6,cancelQr=0',
    story: (steps) => some(steps, (s) => s.kind === 'newQr' && faultOn(s, 'upiCreate', ['loseAnswer'])),
  },
  {
    name: 'merged-billed-apart',
    fault: 'merged tables whose bill was taken back after a lost answer are billed apart, the pressed table alone',
    rule: 4,
    weights: 'merges,steps=6',
    // Its answer lost, the bill taken back at the other till before the page reads the order after the repeat.
    story: (steps) => some(steps, (s) => s.kind === 'billMerged' && !!s.meanwhile && faultOn(s, 'mergedBill', ['loseAnswer'])),
  },
  {
    name: 'order-made-twice',
    fault: 'a new order whose creation got no answer is forgotten: pressed again, a second order is made',
    rule: 4,
    weights: 'newOrders,steps=5',
    story: (steps) => some(steps, (s) => s.kind === 'newOrder' && faultOn(s, 'order', ['loseAnswer'], 2)),
  },
  {
    name: 'stale-qr-left',
    fault: 'a UPI QR left asking more than is due after the checkout closed is neither cancelled nor said',
    rule: 3,
    weights: 'qrs,steps=5',
    story: (steps) => some(steps, (s, i) => s.kind === 'newQr' && !s.part && !s.fault && then(steps, i, 'closeCheckout', 'signOut')),
  },
  {
    name: 'charge-done-on-replay',
    fault: 'a delivery charge pressed again after two lost answers closes as done on the first answer, while another till set another',
    rule: 6,
    weights: 'charges,steps=5',
    story: (steps) => some(steps, (s, i) => s.kind === 'deliveryCharge' && faultOn(s, 'charge', ['loseAnswer'], 2) && then(steps, i, 'other setsCharge')),
  },
  {
    name: 'refund-assumed-done',
    fault: 'a refund whose answer was lost is shown done without a look at the bill',
    rule: 7,
    weights: 'drawer,steps=6',
    story: (steps) => some(steps, (s) => s.kind === 'write' && s.write === 'refund' && 'fault' in s && s.fault?.route === 'refund' && (s.fault.kind === 'drop' || !!s.fault.dropAfter)),
  },
  {
    name: 'cash-move-assumed-done',
    fault: 'cash put in or taken out whose answer was lost is shown done without a look at the drawer',
    rule: 7,
    weights: 'drawer,steps=6',
    story: (steps) => some(steps, (s) => s.kind === 'write' && (s.write === 'cashIn' || s.write === 'cashOut') && 'fault' in s && s.fault?.route === 'cash' && (s.fault.kind === 'drop' || !!s.fault.dropAfter)),
  },
  {
    name: 'refund-taken-for-another',
    fault: 'a refund whose answer was lost is shown done when the bill holds an identical refund another person recorded meanwhile',
    rule: 7,
    weights: 'drawer,steps=6,heldDropped=1,writeRetry=1',
    story: (steps) => some(steps, (s) => s.kind === 'write' && s.write === 'refund' && !!s.meanwhile && !!s.fault?.dropAfter),
  },
  {
    name: 'cash-in-taken-for-another',
    fault: 'cash put in whose answer was lost is shown done when the drawer rose by as much, the same person’s other screen having recorded it',
    rule: 7,
    weights: 'drawer,steps=6,heldDropped=1,writeRetry=1,refund=1',
    story: (steps) => some(steps, (s) => s.kind === 'write' && (s.write === 'cashIn' || s.write === 'cashOut') && !!s.meanwhile && !!s.fault?.dropAfter),
  },
  {
    name: 'print-said-failed',
    fault: 'a KOT or a bill printed whose answer was lost is said failed, and printed again at the next press',
    rule: 7,
    weights: 'prints,steps=5',
    story: (steps) => some(steps, (s) => s.kind === 'write' && (s.write === 'printKot' || s.write === 'printBill') && s.fault?.kind === 'loseAnswer' && s.fault.route === s.write),
  },
  {
    name: 'line-cancel-asked-twice',
    fault: 'a dish’s change dialog with a cancel waiting for the kitchen starts from the whole quantity: the same wanted quantity asks the kitchen again',
    rule: 7,
    weights: 'lines,steps=5',
    // The dialog opened again and the same quantity (one or two: none cannot be asked twice) typed.
    story: (steps) => some(steps, (s, i) => s.kind === 'write' && s.write === 'lineQty' && !s.again && (s.quantity ?? 0) > 0 && steps[i + 1]?.kind === 'write' && (steps[i + 1] as Step & { quantity?: number }).quantity === s.quantity),
  },
  {
    name: 'discount-assumed-applied',
    fault: 'a discount whose answer was lost is shown applied whatever the bill read back holds',
    rule: 7,
    weights: 'bills,steps=6,drop=3,loseAnswer=1',
    story: (steps) => some(steps, (s) => s.kind === 'write' && s.write === 'discount' && 'fault' in s && s.fault?.route === 'adjust' && s.fault.kind === 'drop'),
  },
  {
    name: 'refusal-unnoted-sent-again',
    fault: 'a payment refused while the record could not note it is sent again by itself at sign-in after a reload or a restart',
    rule: 1,
    weights: 'refusals,steps=4,refusedUnnoted=1,holdEnded=0',
    story: (steps) => some(steps, (s) => s.kind === 'pay' && !!s.fault?.refuseAfter),
  },
  {
    name: 'ended-hold-told-as-at-end',
    fault: 'a hold ended by a manager tells its presser what the bill held when it was ended, not what it holds now',
    rule: 6,
    weights: 'refusals,steps=4,holdEnded=1,holdEndedPaid=0',
    story: (steps) => some(steps, (s, i) => s.kind === 'pay' && !!s.fault?.loseAfter && then(steps, i, 'restart', 'signIn', 'endHold')),
  },
  {
    name: 'refusal-silenced-by-opening',
    fault: 'opening the checkout of a bill ends its unseen refusal without drawing it',
    rule: 5,
    weights: 'refusals,steps=4,holdEnded=0,refusedUnnoted=0,awayWhileHeld=1,openAfterRefusal=1',
    story: (steps) => some(steps, (s, i) => s.kind === 'pay' && then(steps, i, 'closeCheckout', 'other pays', 'pause', 'openCheckout')),
  },
  {
    name: 'closed-bill-hold-left',
    fault: 'a paid bill’s view offers no "End this hold", and a refusal on a paid bill asks to take the payment again',
    rule: 5,
    weights: 'refusals,steps=4,holdEnded=1,holdEndedPaid=1',
    story: (steps) => some(steps, (s, i) => s.kind === 'pay' && !!s.fault?.loseAfter && then(steps, i, 'restart', 'signIn', 'other paysAll', 'endHold')),
  },
  {
    name: 'qr-asked-without-room',
    fault: 'a UPI QR is asked for with room for one entry in the record: the QR made is cancelled at once',
    rule: 5,
    weights: 'qrs,steps=6,record=3,recordFull=50,fault=0',
    story: (steps) =>
      some(steps, (s, i) => s.kind === 'record' && s.state === 'nearlyFull' && steps.slice(i + 1, i + 4).some((n) => n.kind === 'newQr' || (n.kind === 'pay' && (n.method === 'upi' || n.method === 'claim')))),
  },
  {
    name: 'pay-label-names-due',
    fault: 'Pay names the amount due, not the amount typed that it sends',
    rule: 6,
    weights: 'lostPayments,steps=3,fault=0',
    story: (steps) => some(steps, (s) => s.kind === 'pay' && s.part && (s.method === 'cash' || s.method === 'card')),
  },
  {
    name: 'creation-opens-moved-order',
    fault: 'a free table tapped again after its order was made without an answer and moved at another till opens that order where it stands now',
    rule: 7,
    weights: 'tables,steps=4',
    story: (steps) => some(steps, (s, i) => s.kind === 'write' && s.write === 'tableDish' && faultOn(s, 'order', ['loseAnswer'], 2) && then(steps, i, 'otherWrite moveTable', 'write')),
  },
  {
    name: 'switch-replayed',
    fault: 'an order-type switch pressed again unchanged after two lost answers closes as done on the replayed answer, though another till switched it back',
    rule: 7,
    weights: 'switches,steps=6',
    // Back to takeaway (P1 a delivery by an odd number of switches before): a switch to delivery pressed again reads the charge too.
    story: (steps) =>
      some(
        steps,
        (s, i) =>
          s.kind === 'write' &&
          s.write === 'switchType' &&
          faultOn(s, 'switchType', ['loseAnswer'], 2) &&
          then(steps, i, 'otherWrite switchType', 'write') &&
          steps.slice(0, i).filter((x) => (x.kind === 'write' && x.write === 'switchType' && !x.again) || (x.kind === 'otherWrite' && x.write === 'switchType')).length % 2 === 1,
      ),
  },
  {
    name: 'creation-forgotten-by-reload',
    fault: 'a new order whose creation got no answer is kept in page memory only: after a reload or a restart the same order typed again is made twice',
    rule: 4,
    weights: 'newOrders,steps=4,orderReload=1',
    story: (steps) => some(steps, (s, i) => s.kind === 'newOrder' && faultOn(s, 'order', ['loseAnswer'], 2) && (steps[i + 1]?.kind === 'reload' || steps[i + 1]?.kind === 'restart')),
  },
  {
    name: 'close-shift-said-elsewhere',
    fault: 'a close of this till’s own shift whose answer and read-back were lost is said closed elsewhere, though the count held is the one typed',
    rule: 7,
    weights: 'drawer,steps=4,closeShift=6,readToo=1,twice=1,writeRetry=1',
    story: (steps) =>
      some(steps, (s, i) => s.kind === 'write' && s.write === 'closeShift' && faultOn(s, 'closeShift', ['loseAnswer']) && !!s.fault?.alsoRead && steps[i + 1]?.kind === 'write' && (steps[i + 1] as Step & { again?: boolean }).again === true),
  },
  {
    name: 'unmerge-error-left',
    fault: 'after a successful Unmerge the failure its first press said stays on the screen',
    rule: 7,
    weights: 'bills,steps=6,unmergeHere=6,mergeHere=3,otherMerges=3,discount=0,voidBill=0,makeBill=0,drop=4,loseAnswer=0,twice=1,writeRetry=1,readFault=0',
    story: (steps) => some(steps, (s, i) => s.kind === 'write' && s.write === 'unmerge' && faultOn(s, 'unmerge', ['drop']) && steps.slice(i + 1, i + 3).some((n) => n.kind === 'write' && n.write === 'unmerge' && n.again)),
  },
  {
    name: 'history-read-said-change-failed',
    fault: 'a dish’s change held whose history read after it is cut says "Cannot reach the main PC…" as if the change failed',
    rule: 7,
    weights: 'lines,steps=5,readFault=3',
    story: (steps) => some(steps, (s) => s.kind === 'write' && s.write === 'lineQty' && s.fault?.route === 'lineHistory'),
  },
  {
    name: 'given-back-ended-blind',
    fault: '"The money was given back" ends a stopped payment the main PC recorded without a look at the bill: the payment stays on the bill, counted in her drawer, never named',
    rule: 1,
    weights: 'leads=4',
    story: (steps) =>
      some(steps, (s, i) => s.kind === 'pay' && !!s.fault?.loseAfter && then(steps, i, 'restart', 'pause', 'signIn', 'decide') && (steps[i + 4] as Extract<Step, { kind: 'decide' }>).choice === 'givenBack'),
  },
  {
    name: 'takeaway-opens-last-order',
    fault: 'a new takeaway or delivery order with no box, pressed after the last customer’s was made without an answer, opens that order and writes the new customer over it',
    rule: 4,
    weights: 'leads=4',
    story: (steps) => some(steps, (s, i) => s.kind === 'newOrder' && !!s.giveUp && faultOn(s, 'order', ['loseAnswer'], 2) && steps[i + 1]?.kind === 'newOrder'),
  },
  {
    name: 'merge-read-by-table-name',
    fault: 'a merge whose answer was lost is read back by table name: made while the other till moved T9’s order, it is said failed',
    rule: 7,
    weights: 'leads=4',
    story: (steps) => some(steps, (s) => s.kind === 'write' && s.write === 'merge' && typeof s.meanwhile === 'object' && !!s.fault?.loseAfter),
  },
  {
    name: 'rider-received-uncounted',
    fault: 'a rider’s Received held while the other till receives his cash and a new cash delivery of his comes clears the new cash, shown as the amount confirmed',
    rule: 7,
    weights: 'leads=4',
    story: (steps) => some(steps, (s) => s.kind === 'riderCash' && !!s.meanwhile),
  },
  {
    name: 'app-accept-outcome-lost',
    fault: 'an app order accepted with Ramesh whose dialog went (the other till accepted it with Suresh) before its answer says nothing: the presser takes it as done',
    rule: 7,
    weights: 'leads=4',
    story: (steps) => some(steps, (s) => s.kind === 'appAccept' && !!s.meanwhile && faultOn(s, 'appAccept', ['held'])),
  },
  {
    name: 'shift-open-elsewhere-taken-as-opened',
    fault: 'an Open shift cut on its way (her other screen opened the shift with other cash meanwhile) finds her shift open and says opened, not "already open" with the cash it holds',
    rule: 7,
    weights: 'leads=4',
    // Cut after the hold: a press answered (refused, its shift open already) is said "already open" either way.
    story: (steps) => some(steps, (s) => s.kind === 'openShift' && s.amountMinor !== 50000 && !!s.meanwhile && faultOn(s, 'openShift', ['held']) && !!s.fault?.dropAfter),
  },
  {
    name: 'new-record-since-inverted',
    fault: 'a new customer or waiting-list party whose answer was lost looks for the records like it that were there before the press, not those since: the record this press made is said as a plain failure',
    rule: 7,
    weights: 'leads=4',
    story: (steps) =>
      some(steps, (s) => (s.kind === 'saveCustomer' || s.kind === 'addWaiting') && (faultOn(s, s.kind === 'saveCustomer' ? 'customerSave' : 'waitingAdd', ['loseAnswer']) || (s.fault?.kind === 'held' && !!s.fault.loseAfter))),
  },
  {
    name: 'whatsapp-other-taken-as-sent',
    fault: 'a WhatsApp bill cut on its way (the other till sent the bill to the same number meanwhile) finds one new message to the number and says nothing, as if it were this press’s',
    rule: 7,
    weights: 'leads=4',
    // Cut after the hold: the only new message is the other till's.
    story: (steps) => some(steps, (s) => s.kind === 'whatsApp' && !!s.meanwhile && faultOn(s, 'whatsApp', ['held']) && !!s.fault?.dropAfter),
  },
  {
    name: 'seat-failure-unsaid',
    fault: 'a booking whose seated write failed after its new order opened says nothing: the booking stays booked while its guests eat at the table',
    rule: 7,
    weights: 'leads=4',
    // Not made and not marked seated at the other till meanwhile (that stands as asked).
    story: (steps) =>
      some(steps, (s) => s.kind === 'seatBooking' && (faultOn(s, 'seat', ['drop', '500', '503']) || (faultOn(s, 'seat', ['held']) && !!s.fault?.dropAfter && s.meanwhile !== 'seats'))),
  },
  {
    name: 'shared-elsewhere-taken-as-made',
    fault: 'a shared table whose answer was lost, found made by the other till under the same name meanwhile, is taken as made by this press: the dialog closes and opens it',
    rule: 7,
    weights: 'leads=4',
    story: (steps) => some(steps, (s) => s.kind === 'shareTable' && !!s.meanwhile && faultOn(s, 'share', ['held']) && !!(s.fault?.dropAfter || s.fault?.loseAfter)),
  },
  {
    name: 'kitchen-decision-taken-as-own',
    fault: 'a cancel request decided at a kitchen screen, cut on its way while another kitchen screen decides it the other way, is read back as no longer waiting and said done: the other decision taken as this press\'s',
    rule: 7,
    weights: 'leads=4',
    // Cut after the hold: a press answered (refused, already answered) is said refused either way.
    story: (steps) => some(steps, (s) => s.kind === 'kitchen' && (s.action === 'accept' || s.action === 'reject') && s.meanwhile === 'other' && faultOn(s, 'kitchenResolve', ['held']) && !!s.fault?.dropAfter),
  },
  {
    name: 'recheck-cut-said-failed',
    fault: 'a write whose answer was lost twice and whose read-back is cut says the plain failure ("Cannot reach the main PC…") instead of "may have been made"',
    rule: 7,
    weights: 'leads=4',
    story: (steps) => some(steps, (s, i) => s.kind === 'write' && faultOn(s, s.fault?.route ?? 'order', ['loseAnswer'], 2) && (s.fault?.alsoReadTimes ?? 0) > 2 && !(steps[i + 1]?.kind === 'write' && (steps[i + 1] as { again?: boolean }).again)),
  },
];

export const patchOf = (m: Pick<Mutant, 'name'>) => join(MUTANTS_DIR, `${m.name}.patch`);

/** The first `count` seeds from `from` on whose history, drawn with the mutant's weights, holds its story. */
export function storySeeds(m: Mutant, count: number, from = 1, limit = 2000): number[] {
  const weights = readWeights(m.weights);
  const seeds: number[] = [];
  for (let seed = from; seed < from + limit && seeds.length < count; seed += 1) if (m.story(generate(seed, weights))) seeds.push(seed);
  return seeds;
}

/** A step that did not happen, as a story sees it: of no kind a story looks for. */
const NOT_DONE = { kind: 'notDone' } as unknown as Step;

/** What became of a step as the trial ran it: done, and the faults armed while it ran (their indices in the record's faults). */
export interface StepOutcome {
  done: boolean;
  faults: [number, number];
  /** Not done because the station held the press: it cannot read its record (what a story of an unreadable record waits for). */
  heldUnreadable?: boolean;
}

/**
 * The history as it happened: a step not done (or not reached) is no step,
 * and a fault the main PC did not take is no fault (taken fewer times than
 * armed, it counts as often as it was taken). A story needs what happened.
 */
/** A step as pressed: one held for an unreadable record is the press it held. */
const pressOf = (step: Step): Step => (step as Step & { heldUnreadable?: Step }).heldUnreadable ?? step;

const withoutFault = (step: Step): Step => {
  const { fault: _, ...rest } = step as Step & { fault?: unknown };
  return rest as Step;
};

export function asHappened(steps: readonly Step[], outcomes: readonly StepOutcome[], faults: readonly FaultWindow[]): Step[] {
  return steps.map((step, i) => {
    const outcome = outcomes[i];
    // A payment or QR held for an unreadable record is not done, yet the press was there to make: the story of an unreadable record sees it.
    if (outcome?.heldUnreadable) return { ...NOT_DONE, heldUnreadable: withoutFault(step) } as unknown as Step;
    if (!outcome?.done) return NOT_DONE;
    const fault = 'fault' in step ? step.fault : undefined;
    if (!fault) return step;
    const windows = faults.slice(outcome.faults[0], outcome.faults[1]);
    const used = (route: string, kind: string) => {
      const w = windows.find((x) => x.route === route && x.kind === kind);
      return w ? (w.used ?? (w.applied ? fault.times : 0)) : 0;
    };
    const taken = used(fault.route, fault.kind);
    const rest = withoutFault(step);
    if (taken === 0) return rest;
    const readTaken = fault.alsoRead ? used(fault.alsoRead, 'drop') > 0 : false;
    const { alsoRead: __, ...plain } = fault;
    return { ...rest, fault: { ...plain, times: Math.min(fault.times, taken), ...(readTaken ? { alsoRead: fault.alsoRead } : {}) } } as Step;
  });
}

/** The mutants whose story a history holds. */
export const storiesOf = (steps: Step[]) => MUTANTS.filter((m) => m.story(steps)).map((m) => m.name);

/** The seeds from `from` on whose history drawn under the default weights holds the story, up to `count` (none held in `scan` seeds: none). */
export function drawnSeeds(m: Mutant, count: number, from: number, scan = 5000): number[] {
  const seeds: number[] = [];
  for (let seed = from; seed < from + scan && seeds.length < count; seed += 1) if (m.story(generate(seed))) seeds.push(seed);
  return seeds;
}

/** A history of a trial's results file: its seed, the rules it broke, the stories it held as it happened. */
export interface ResultRow {
  seed: number;
  broken: number[];
  stories?: string[];
}

/** How many of the histories of `count` consecutive seeds from `from` hold each mutant's story (drawn only, never run). */
export function storyCounts(count: number, from = 1, weights = readWeights(undefined)): Map<string, number> {
  const counts = new Map(MUTANTS.map((m) => [m.name, 0]));
  for (let seed = from; seed < from + count; seed += 1) {
    const steps = generate(seed, weights);
    for (const m of MUTANTS) if (m.story(steps)) counts.set(m.name, counts.get(m.name)! + 1);
  }
  return counts;
}

/** One mutant's pass: per seed run, whether its story happened, the rules the mutant broke and those the code as it is broke. */
export interface MutantRow {
  name: string;
  seeds: { seed: number; held: boolean; broken: number[]; control: number[] | null }[];
  /** Why it was not run (its patch does not apply, the interface did not build, its story is never drawn). */
  failed?: string;
}

/** A history that held the story catches the mutant when it broke a rule and the code as it is broke none on that seed. */
const catches = (s: MutantRow['seeds'][number]) => s.held && s.broken.length > 0 && s.control !== null && s.control.length === 0;

export function verdict(r: MutantRow): { held: number; caught: number; controlBreaks: number; ok: boolean } {
  const held = r.seeds.filter((s) => s.held).length;
  const caught = r.seeds.filter(catches).length;
  const controlBreaks = r.seeds.filter((s) => s.control !== null && s.control.length > 0).length;
  return { held, caught, controlBreaks, ok: !r.failed && held > 0 && caught * 2 >= held };
}

/** One row of the table from the results of the mutant's run and of the control runs (by seed). */
export function mutantRow(name: string, results: readonly ResultRow[], control: ReadonlyMap<number, number[]>, failed?: string): MutantRow {
  return {
    name,
    seeds: results.map((r) => ({ seed: r.seed, held: (r.stories ?? []).includes(name), broken: r.broken, control: control.get(r.seed) ?? null })),
    ...(failed ? { failed } : {}),
  };
}

/** The table of mutants, its last line "N mutants, N caught". */
export function mutantTable(rows: readonly MutantRow[]): string {
  const head = ['mutant', 'seeds run', 'held its story', 'caught in', 'control breaks', 'rules broken', 'verdict'];
  const body = rows.map((r) => {
    const v = verdict(r);
    const rules = [...new Set(r.seeds.filter(catches).flatMap((s) => s.broken))].sort();
    const word = r.failed ? `not run: ${r.failed}` : v.held === 0 ? 'NOT TRIED' : v.ok ? 'caught' : 'NOT CAUGHT';
    return [r.name, String(r.seeds.length), String(v.held), String(v.caught), String(v.controlBreaks), rules.length ? rules.map((n) => `rule ${n}`).join(', ') : '-', word];
  });
  const widths = head.map((h, i) => Math.max(h.length, ...body.map((row) => row[i].length)));
  const line = (cells: string[]) => cells.map((c, i) => c.padEnd(widths[i])).join('  ').trimEnd();
  const caught = rows.filter((r) => verdict(r).ok).length;
  const seeds = rows.filter((r) => r.seeds.length).map((r) => `  ${r.name}: ${r.seeds.map((s) => `${s.seed}${s.held ? (catches(s) ? ' caught' : s.control?.length ? ' control broke' : ' held') : ' not tried'}`).join(', ')}`);
  return [...(seeds.length ? ['seeds:', ...seeds, ''] : []), line(head), ...body.map(line), `${rows.length} mutants, ${caught} caught`].join('\n');
}

/** How many histories held each story (and were drawn with it), one line each, for a run's report. */
export function storyLines(rows: readonly (ResultRow & { drawn?: string[] })[]): string[] {
  if (rows.length === 0) return [];
  return [
    `stories held (drawn) in ${rows.length} ${rows.length === 1 ? 'history' : 'histories'}:`,
    ...MUTANTS.map((m) => `  ${m.name}: ${rows.filter((r) => (r.stories ?? []).includes(m.name)).length} (${rows.filter((r) => (r.drawn ?? []).includes(m.name)).length})`),
  ];
}

// Run by scripts/money-trial.sh --mutants:
//   mutants.ts list [names…]                 the mutants to run, one a line
//   mutants.ts seeds <name> <count> <first>  the seeds from <first> on whose default history draws its story
//   mutants.ts todo <results.json> <control dir>   the seeds run that no control run has run yet
//   mutants.ts keep <results.json> <control dir>   a control run's histories, one file per seed
//   mutants.ts row <name> <results.json> <control dir> [why not run]   one row of the table, as JSON
//   mutants.ts table <rows.jsonl>            the table; exits 1 unless every mutant was caught
//   mutants.ts stories [count] [first] [weights]   how many histories of so many seeds hold each story (drawn, not run)
if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const [command, ...args] = process.argv.slice(2);
  const named = (name: string) => {
    const m = MUTANTS.find((x) => x.name === name);
    if (!m) throw new Error(`no mutant "${name}" (known: ${MUTANTS.map((x) => x.name).join(', ')})`);
    return m;
  };
  if (command === 'list') {
    for (const m of args.length ? args.map(named) : MUTANTS) console.log(m.name);
  } else if (command === 'seeds') {
    console.log(drawnSeeds(named(args[0]), Number(args[1] ?? 6), Number(args[2] ?? 1)).join(','));
  } else if (command === 'todo' || command === 'keep') {
    const [results, controlDir] = args;
    const rows: ResultRow[] = existsSync(results) ? JSON.parse(readFileSync(results, 'utf8')).rows : [];
    if (command === 'todo') console.log(rows.map((r) => r.seed).filter((seed) => !existsSync(join(controlDir, `${seed}.json`))).join(','));
    else for (const r of rows) writeFileSync(join(controlDir, `${r.seed}.json`), JSON.stringify(r));
  } else if (command === 'row') {
    const [name, results, controlDir, why] = args;
    named(name);
    const rows: ResultRow[] = existsSync(results) ? JSON.parse(readFileSync(results, 'utf8')).rows : [];
    // The control runs of this pass, one file per seed.
    const control = new Map<number, number[]>();
    for (const r of rows) {
      const file = join(controlDir, `${r.seed}.json`);
      if (existsSync(file)) control.set(r.seed, (JSON.parse(readFileSync(file, 'utf8')) as ResultRow).broken);
    }
    console.log(JSON.stringify(mutantRow(name, rows, control, why || undefined)));
  } else if (command === 'table') {
    const rows = readFileSync(args[0], 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l) as MutantRow);
    console.log(mutantTable(rows));
    process.exitCode = rows.every((r) => verdict(r).ok) ? 0 : 1;
  } else if (command === 'stories') {
    const count = Number(args[0] ?? 300);
    const first = Number(args[1] ?? 1);
    const counts = storyCounts(count, first, readWeights(args[2]));
    for (const [name, n] of counts) console.log(`${String(n).padStart(5)}  ${((100 * n) / count).toFixed(1).padStart(5)} %  ${name}`);
    console.log(`${count} histories from seed ${first}; the story held least: ${Math.min(...counts.values())}`);
  } else {
    console.error('usage: mutants.ts list|seeds|row|table|stories …');
    process.exitCode = 2;
  }
}
