import assert from 'node:assert/strict';
import type { ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startTime, type Recorded } from '../fixtures/runner/record.ts';
import { eventually } from '../lib/browser.ts';
import { desktopPending } from '../lib/desktop.ts';
import { e2eDir } from '../lib/paths.ts';
import { startProcess, stopProcess, tempDir } from '../lib/processes.ts';

// run-tests.sh on files that go wrong: one whose start-up fails after the
// desktop program started, one that never ends. Each runs inside a network
// namespace of its own, in this file's.

interface Run {
  code: number | null;
  output: string;
  seconds: number;
  endedAt: number;
  recorded: { at: number; processes: Recorded[] } | null;
  /** What the run set aside for the end of a longer run's log. */
  failures: string;
}

/**
 * run-tests.sh on `files`, two at a time. `meanwhile` runs beside it with
 * the runner's process and the paths its fixtures write to.
 */
async function runTests(
  files: string | string[],
  limitSeconds: number,
  meanwhile?: (runner: ChildProcess, paths: { recorded: string; netns: string }) => Promise<void>,
): Promise<Run> {
  const dir = tempDir('runner');
  const out = join(dir, 'recorded.json');
  const netns = join(dir, 'netns.txt');
  const failures = join(dir, 'failures.txt');
  const startedAt = Date.now();
  // Without the outer runner's mark, or node would not run the file as a test file of its own.
  const { NODE_TEST_CONTEXT: _, ...env } = process.env;
  const child = startProcess('run-tests.sh', 'bash', ['run-tests.sh', ...[files].flat()], {
    cwd: e2eDir,
    env: {
      ...env,
      E2E_JOBS: '2',
      E2E_FILE_LIMIT: String(limitSeconds),
      RUNNER_FIXTURE_OUT: out,
      RUNNER_FIXTURE_NETNS_OUT: netns,
      E2E_FAILURES: failures,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout!.on('data', (d) => (output += d));
  child.stderr!.on('data', (d) => (output += d));
  // Past its own limit and more, the runner itself has failed: stop it (it ends its files).
  const cap = setTimeout(() => void stopProcess(child), (limitSeconds + 120) * 1000);
  const beside = meanwhile?.(child, { recorded: out, netns });
  const code = await new Promise<number | null>((resolve) => child.once('exit', resolve));
  clearTimeout(cap);
  await beside;
  const endedAt = Date.now();
  return {
    code,
    output,
    seconds: (endedAt - startedAt) / 1000,
    endedAt,
    recorded: existsSync(out) ? JSON.parse(readFileSync(out, 'utf8')) : null,
    failures: existsSync(failures) ? readFileSync(failures, 'utf8') : '',
  };
}

/** What of the processes is still running a moment after the run (a killed process takes a moment to go). */
const stillThere = (processes: Recorded[]) =>
  eventually(
    () => processes.filter((p) => startTime(p.pid) === p.startTime).map((p) => `${p.name} (${p.pid})`),
    (left) => left.length === 0,
    10_000,
  ).catch(() => processes.filter((p) => startTime(p.pid) === p.startTime).map((p) => `${p.name} (${p.pid})`));

/**
 * A program of another's in a network namespace that has the number
 * `wanted`, which was freed a moment ago: the kernel gives the lowest free
 * number to the next namespace made, once its old one is cleaned up.
 */
async function otherProgramWithNetns(wanted: string): Promise<{ child: ChildProcess; others: ChildProcess[] }> {
  const made: ChildProcess[] = [];
  for (let i = 0; i < 100; i += 1) {
    const child = startProcess('another program', 'unshare', ['-n', 'sleep', '600'], { stdio: 'ignore' });
    made.push(child);
    const ns = await eventually(
      () => {
        try {
          return readlinkSync(`/proc/${child.pid}/ns/net`);
        } catch {
          return '';
        }
      },
      (link) => link !== '' && link !== readlinkSync('/proc/self/ns/net'),
      10_000,
    );
    if (ns === wanted) return { child, others: made.slice(0, -1) };
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`no namespace made got the freed number ${wanted}`);
}

describe('the browser test runner', { concurrency: true }, () => {
  it('stopped, ends the files still running and nothing in a namespace that took the number of a file that ended', async () => {
    let other: ChildProcess | null = null;
    const run = await runTests(['fixtures/runner/ends-at-once.ts', 'fixtures/runner/hangs.ts'], 300, async (runner, paths) => {
      // The first file ended and its namespace is gone; the second waits for ever.
      const freed = await eventually(
        () => (existsSync(paths.netns) && existsSync(paths.recorded) ? readFileSync(paths.netns, 'utf8') : ''),
        (ns) => ns !== '',
        120_000,
      );
      const made = await otherProgramWithNetns(freed);
      for (const spare of made.others) await stopProcess(spare);
      other = made.child;
      await stopProcess(runner); // as a cancelled CI or ^C: the runner's group is signalled
    });
    assert.ok(run.recorded, `the hanging fixture never got to its wait:\n${run.output}`);
    assert.notEqual(run.code, 0);
    assert.deepEqual(await stillThere(run.recorded.processes), [], 'the running file is ended with what it started');
    const survivor = other as ChildProcess | null;
    assert.ok(survivor, 'another program was started');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.notEqual(startTime(survivor.pid!), null, 'the other program in the freed namespace number still runs');
    await stopProcess(survivor);
  });


  it('ends a file whose start-up failed after the program started at once, with nothing left running', async (t) => {
    const pending = desktopPending();
    if (pending) return t.skip(`PENDING: ${pending}`);
    const run = await runTests('fixtures/runner/startup-fails.ts', 300);
    console.log(`start-up failure: run-tests.sh took ${run.seconds} s`);
    assert.ok(run.recorded, `the fixture never got to its failing step:\n${run.output}`);
    const names = run.recorded.processes.map((p) => p.name);
    for (const name of ['web server', 'main PC', 'Xvfb', 'desktop program']) assert.ok(names.includes(name), `${name} in ${names}`);
    assert.notEqual(run.code, 0, 'a failed start-up fails the run');
    assert.match(run.output, /a later start-up step failed/);
    assert.doesNotMatch(run.output, /past its time limit|left processes running/, run.output);
    // The failure and its cause, set aside for the end of the log.
    assert.match(run.failures, /^---- browser: fixtures\/runner\/startup-fails\.ts\n[^]*error: 'a later start-up step failed'/);
    const afterFailure = (run.endedAt - run.recorded.at) / 1000;
    assert.ok(afterFailure < 60, `the file ended ${afterFailure} s after its start-up failed:\n${run.output}`);
    assert.deepEqual(await stillThere(run.recorded.processes), []);
  });

  it('ends a file that hangs at its time limit, with everything it started, and names it and what ran', async () => {
    const limit = 45;
    const run = await runTests('fixtures/runner/hangs.ts', limit);
    console.log(`hang: run-tests.sh took ${run.seconds} s with a limit of ${limit} s`);
    assert.ok(run.recorded, `the fixture never got to its wait:\n${run.output}`);
    assert.notEqual(run.code, 0);
    assert.match(run.output, new RegExp(`# fixtures/runner/hangs.ts: past its time limit of ${limit} s; ended with what was still running:\\n(#.*\\n)*#.*sleep 3600\\n`));
    assert.match(run.output, /#.*node .*src\/main\.ts/, 'the main PC in the list');
    assert.match(run.output, /# browser test files that failed: fixtures\/runner\/hangs\.ts/);
    assert.match(run.failures, /^---- browser: fixtures\/runner\/hangs\.ts\n# fixtures\/runner\/hangs\.ts: past its time limit/);
    assert.ok(run.seconds >= limit && run.seconds < limit + 60, `ended after ${run.seconds} s`);
    assert.deepEqual(await stillThere(run.recorded.processes), []);
  });
});
