// Which histories a run of the trial makes: a fixed set of seeds (the test
// run), one seed replayed, a number of seeds, or as many as fit in some
// minutes (scripts/money-trial.sh sets these through the environment).

import { readWeights, type Weights } from './generator.ts';

/**
 * The test run's seeds, about four minutes of histories on eight busy
 * cores, holding 15 of the mutants' stories: a refusal that comes while its
 * checkout is closed, a QR left asking more than is due, a refund whose
 * answer was lost (also while the other till refunds the same), a bill
 * printed without an answer, a shift closed without an answer or read-back
 * (2259); a delivery charge pressed again after two lost answers, a discount
 * whose answer was lost, a hold on a bill paid meanwhile, Pay for a part, an
 * unmerge that failed first (2335); a new order made without an answer twice
 * and the next customer's, a dish lowered while a cancel waits for the
 * kitchen, an app order held while the other till accepts it (1983).
 */
export const CI_SEEDS = [2259, 2335, 1983];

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
