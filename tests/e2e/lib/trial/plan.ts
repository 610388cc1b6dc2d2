// Which histories a run of the trial makes: a fixed set of seeds (the test
// run), one seed replayed, a number of seeds, or as many as fit in some
// minutes (scripts/money-trial.sh sets these through the environment).

import { readWeights, type Weights } from './generator.ts';

/**
 * The test run's seeds, about three minutes of histories on eight busy
 * cores: a payment refused while the record could not note it, stopped by a
 * reload and said given back by its presser, a lost answer, a restart, a
 * bill made without an answer and a record one entry short of full (306);
 * merged tables billed together, a QR claimed, a held dish taken off, a dish
 * for a free table, a move cut twice and a refund (1678); the order type
 * switched at both tills, a gateway QR cancelled and a record that cannot
 * be read through reloads (2210).
 */
export const CI_SEEDS = [306, 1678, 2210];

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
