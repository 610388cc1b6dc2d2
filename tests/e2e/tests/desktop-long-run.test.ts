import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { sleep } from '../lib/desktop.ts';
import { desktopWithMainPc } from '../lib/desktopRun.ts';
import { control, RELAY } from '../lib/relays.ts';

// The real desktop program kept at work for minutes, signed in, while the
// main PC sends change notices the screens load their data again on: a
// sanitizer build of it must last, not only through the wizard. Runs when
// E2E_DESKTOP_MINUTES is set (the sanitizer run sets it).

const minutes = Number(process.env.E2E_DESKTOP_MINUTES ?? '0');

describe('the real desktop program stays up for minutes of work', () => {
  const run = desktopWithMainPc({ notNow: minutes > 0 ? '' : 'E2E_DESKTOP_MINUTES is not set', showOutput: true });
  /** The program's own reports of faults it found in itself. */
  const faults = () =>
    run.desktop
      .stderr()
      .split('\n')
      .filter((line) => /runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: /.test(line));

  it('pairs, signs in and keeps working without a fault report', { timeout: (minutes + 5) * 60_000 }, async (t) => {
    if (run.skip(t)) return;
    const { mainPc, desktop } = run;
    const { x, until } = desktop;
    await desktop.relayListening();
    await desktop.window();
    const wizard = await desktop.settled('the wizard was shown');
    const paired = await fetch(`${RELAY}/kesta/pair`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ host: '127.0.0.1', port: mainPc.port, code: mainPc.pairingCode, fingerprint: mainPc.fingerprint }),
    });
    assert.equal(paired.status, 200, await paired.text());
    // The page sees the pairing at its next status poll (every 10 s), then
    // offers the owner with the PIN field focused.
    await desktop.settled('the sign-in form was shown', wizard, 2000);
    x('windowfocus', '--sync', await desktop.window());
    x('type', '--delay', '60', '1234');
    await until('the main PC holds a session', async () => ((await control(mainPc, 'GET', '/dev/state')).sessions >= 1 ? true : null), 60_000);

    const end = Date.now() + minutes * 60_000;
    let rounds = 0;
    while (Date.now() < end) {
      assert.deepEqual(faults(), [], 'the program reported a fault');
      assert.equal((await fetch(`${RELAY}/kesta/status`)).status, 200, 'the relay answers');
      // Change notices the screens load their data again on.
      await control(mainPc, 'POST', '/dev/events', { raw: { kind: rounds % 5 === 4 ? 'resync' : 'order.changed', id: String(rounds) } });
      rounds += 1;
      await sleep(2000);
    }
    assert.deepEqual(faults(), [], 'the program reported a fault');
    assert.equal((await fetch(`${RELAY}/kesta/status`)).status, 200, 'the relay answers');
    console.log(`worked ${minutes} min, ${rounds} rounds`);
  });
});
