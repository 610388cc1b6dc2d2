// Which histories a run of the trial makes: a fixed set of seeds (the test
// run), one seed replayed, a number of seeds, or as many as fit in some
// minutes (scripts/money-trial.sh sets these through the environment).

import { readWeights, type Weights } from './generator.ts';

/**
 * The test run's seeds, about four minutes of histories on eight busy
 * cores, holding 20 of the mutants' stories: a payment sent again after a
 * lost answer, a record that cannot be read, a new order made without an
 * answer twice and a takeaway with no box after it, a print without an
 * answer, Pay for a part, a shift opened while her other screen opens it, a
 * booking whose seated write fails (2477); a UPI QR asked without an answer,
 * a refund whose answer was lost (also while the other till refunds the
 * same), a dish for a table whose order moved meanwhile, a dish lowered
 * whose history read is cut, money said given back for a payment the main
 * PC holds, a rider's cash received while a new cash delivery of his comes
 * (2677); merged tables billed while the other till takes their bill back,
 * cash put in without an answer (also while the other till does the same),
 * a refusal not noted sent again, a cancel request decided at a kitchen
 * screen while another kitchen screen decides it the other way (3997).
 */
export const CI_SEEDS = [2477, 2677, 3997];

export interface Plan {
  /** The seeds in order; for a timed run, the first of an open-ended row. */
  seeds: number[];
  /** Run on with the next seeds until this many minutes have passed (0: just `seeds`). */
  minutes: number;
  weights: Weights;
  /** A mutant's run: stop once this many histories held its story; null: run every seed. */
  story: { name: string; tries: number } | null;
}

export function planOf(env: Record<string, string | undefined>, now = Date.now()): Plan {
  const weights = readWeights(env.MONEY_TRIAL_WEIGHTS);
  const number = (name: string) => {
    const text = env[name];
    if (text === undefined || text === '') return null;
    const value = Number(text);
    if (!Number.isInteger(value) || value < 0) throw new Error(`${name} must be a whole number of 0 or more, not "${text}"`);
    return value;
  };
  const tries = number('MONEY_TRIAL_STORY_TRIES');
  const story = env.MONEY_TRIAL_STORY ? { name: env.MONEY_TRIAL_STORY, tries: tries ?? 3 } : null;
  const seed = number('MONEY_TRIAL_SEED');
  if (seed !== null) return { seeds: [seed], minutes: 0, weights, story };
  const list = env.MONEY_TRIAL_SEED_LIST;
  if (list) {
    const seeds = list.split(',').map((x) => x.trim());
    if (seeds.some((x) => !/^\d+$/.test(x))) throw new Error(`MONEY_TRIAL_SEED_LIST takes whole numbers, not "${list}"`);
    return { seeds: seeds.map(Number), minutes: 0, weights, story };
  }
  // A run of new seeds starts where it is told, else at a number from the clock (printed with each history).
  const from = number('MONEY_TRIAL_FIRST') ?? (Math.floor(now / 1000) % 1_000_000) * 100;
  const count = number('MONEY_TRIAL_SEEDS');
  if (count !== null) return { seeds: Array.from({ length: count }, (_, i) => from + i), minutes: 0, weights, story };
  const minutes = number('MONEY_TRIAL_MINUTES');
  if (minutes !== null) return { seeds: [from], minutes, weights, story };
  return { seeds: CI_SEEDS, minutes: 0, weights, story };
}

/** The next seed to run, or null when the plan is done. */
export function nextSeed(plan: Plan, done: number, startedAt: number, now = Date.now()): number | null {
  if (plan.minutes === 0) return done < plan.seeds.length ? plan.seeds[done] : null;
  return now - startedAt < plan.minutes * 60_000 ? plan.seeds[0] + done : null;
}
