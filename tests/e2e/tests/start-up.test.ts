import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startMainPc, startProcess, stillRunning, tempDir, untilReady } from '../lib/processes.ts';

// The start-up waits of the browser tests: generous caps, but a process that
// ends before it is ready fails the wait at once and says why.

describe('start-up waits', { concurrency: true }, () => {
  it('a main PC that ends before it is ready fails its start at once, with what it said', async () => {
    // Its state folder cannot be made under a file.
    const file = join(tempDir('start-up'), 'a-file');
    writeFileSync(file, '');
    const startedAt = Date.now();
    await assert.rejects(startMainPc({ stateDir: join(file, 'state') }), (error: Error) => {
      assert.match(error.message, /^the development main PC: the process ended \(exit code \d+\) before it was ready; it said:\n.+/s);
      assert.match(error.message, /ENOTDIR|not a directory/i);
      return true;
    });
    const seconds = (Date.now() - startedAt) / 1000;
    assert.ok(seconds < 60, `failed after ${seconds} s, not at once`);
  });

  it('a process not ready within the cap is stopped, and the wait says what it said', async () => {
    const child = startProcess('never ready', 'sh', ['-c', 'echo still starting >&2; exec sleep 600'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let output = '';
    child.stderr!.on('data', (d) => (output += d));
    await assert.rejects(
      untilReady(child, 'a process that never listens', () => output, () => false, 2000),
      /^Error: a process that never listens: not ready within 2 s; it said:\nstill starting$/,
    );
    assert.notEqual(child.signalCode ?? child.exitCode, null, 'the process was stopped');
    assert.ok(!stillRunning().some((p) => p.pid === child.pid), 'and no longer kept for the clean-up');
  });
});
