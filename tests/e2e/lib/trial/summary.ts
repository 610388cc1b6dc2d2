// Prints what a run of the money trial left in its results files (MONEY_TRIAL_OUT, one a lane):
// the report of every history that broke a rule, how many histories held each
// mutant's story, then the table of histories, its totals as the last line. Exits 1 when a rule broke.

import { readFileSync } from 'node:fs';
import { storyLines } from './mutants.ts';
import { table, type TableRow } from './report.ts';

const runs = process.argv.slice(2).map((file) => JSON.parse(readFileSync(file, 'utf8')) as { rows: TableRow[]; reports: string[] });
const rows = runs.flatMap((r) => r.rows);
const reports = runs.flatMap((r) => r.reports);
for (const report of reports) console.log(`${report}\n`);
// How many histories held each mutant's story (drawn with it), then the table.
const stories = storyLines(rows);
if (stories.length) console.log(`${stories.join('\n')}\n`);
console.log(table(rows));
process.exitCode = rows.some((r) => r.broken.length > 0) ? 1 : 0;
