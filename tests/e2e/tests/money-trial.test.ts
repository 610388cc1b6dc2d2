import assert from 'node:assert/strict';
import { appendFileSync, writeFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { nextSeed, planOf } from '../lib/trial/plan.ts';
import { table, type TableRow } from '../lib/trial/report.ts';
import { runHistory } from '../lib/trial/run.ts';
import { DEFAULT_WEIGHTS } from '../lib/trial/generator.ts';
import type { Step } from '../lib/trial/steps.ts';
import { pairedStation } from '../lib/station.ts';

// Seeded random histories of a restaurant's money through the real relay and
// the development main PC, with a second station on its own relay and record:
// payments by every method, QRs, bills made, merged and taken back, every
// other write of Cashier Control, another till's dishes, payments and same
// writes, sign-outs, expired sessions, reloads, kill -9, a record that cannot
// be read or written, and faults of the main PC on the requests; then
// everything is cleared and left to settle, and seven rules are checked
// (lib/trial/rules.ts, lib/trial/writeRules.ts). The test run makes a fixed
// set of seeds; scripts/money-trial.sh makes as many as asked (MONEY_TRIAL_*
// below), or runs the mutants.

describe('the money trial', () => {
  const station = pairedStation({ otherStation: true });

  it('counts as not done what reached nothing: a tap on a reserved table, a kill with no page open, a refused write of the other till', async (t) => {
    if (station.skip(t)) return;
    // T11 is booked half an hour ahead: its tap opens the booking and sends nothing, so the lost answer armed for it is never taken.
    const given: Step[] = [
      { kind: 'write', write: 'tableDish', table: 'T11', fault: { route: 'order', kind: 'loseAnswer', times: 1 } },
      { kind: 'otherRestart' },
      { kind: 'otherWrite', write: 'unmerge' },
    ];
    const result = await runHistory(station, 3, DEFAULT_WEIGHTS, (line) => console.log(line), given);
    assert.deepEqual([result.steps, result.undone, result.faults, result.broken], [0, 3, 0, []], result.lines.join('\n'));
    assert.match(result.lines[0], /"T11 is reserved", nothing sent/);
  });

  it('seeded histories of payments, QRs, bills and every other write keep the seven rules of a restaurant’s money', async (t) => {
    if (station.skip(t)) return;
    const plan = planOf(process.env);
    const started = Date.now();
    const rows: TableRow[] = [];
    const reports: string[] = [];
    // Each line also goes to MONEY_TRIAL_PROGRESS as it comes (scripts/money-trial.sh shows it).
    const say = (line: string) => {
      console.log(line);
      if (process.env.MONEY_TRIAL_PROGRESS) appendFileSync(process.env.MONEY_TRIAL_PROGRESS, `${line}\n`);
    };
    for (let seed = nextSeed(plan, 0, started); seed !== null; seed = nextSeed(plan, rows.length, started)) {
      say(`history of seed ${seed}`);
      const result = await runHistory(station, seed, plan.weights, (line) => say(line.replace(/^/gm, '  ')));
      rows.push({ seed, steps: result.steps, faults: result.faults, undone: result.undone, broken: result.broken.map((b) => b.rule), seconds: result.ms / 1000, drawn: result.drawn, stories: result.stories });
      if (result.drawn.length) say(`  stories held: ${result.stories.join(', ') || 'none'}${result.drawn.length > result.stories.length ? ` (drawn, did not happen: ${result.drawn.filter((n) => !result.stories.includes(n)).join(', ')})` : ''}`);
      if (result.report) {
        reports.push(result.report);
        say(`  seed ${seed}: ${result.broken.map((b) => `rule ${b.rule}: ${b.text}`).join('; ')}`);
      }
      if (process.env.MONEY_TRIAL_OUT) writeFileSync(process.env.MONEY_TRIAL_OUT, JSON.stringify({ rows, reports }, null, 2));
      // A mutant's run ends once enough histories held its story.
      const story = plan.story;
      if (story && rows.filter((r) => r.stories?.includes(story.name)).length >= story.tries) break;
    }
    console.log(table(rows));
    for (const report of reports) console.log(`\n${report}`);
    assert.equal(reports.length, 0, `${reports.length} ${reports.length === 1 ? 'history' : 'histories'} broke a rule (reports above)`);
  });
});
