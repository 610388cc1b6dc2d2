import assert from 'node:assert/strict';
import { after, before, describe, it, type TestContext } from 'node:test';
import { desktopBinary, desktopPending, sleep, startDesktop, type Desktop } from '../lib/desktop.ts';
import { freePort, startMainPc, waitForPort, type MainPcProcess } from '../lib/processes.ts';
import { control, RELAY } from '../lib/relays.ts';

// The real desktop program kept at work for minutes, signed in, while the
// main PC sends change notices the screens load their data again on: a
// sanitizer build of it must last, not only through the wizard. Runs when
// E2E_DESKTOP_MINUTES is set (the sanitizer run sets it).

const minutes = Number(process.env.E2E_DESKTOP_MINUTES ?? '0');

describe('the real desktop program stays up for minutes of work', () => {
  let mainPc: MainPcProcess | null = null;
  let desktop: Desktop | null = null;
  let pending = '';

  const skipIfPending = (t: TestContext) => {
    if (pending) t.skip(`PENDING: ${pending}`);
    return pending !== '';
  };
  /** The program's own reports of faults it found in itself. */
  const faults = () =>
    desktop!
      .stderr()
      .split('\n')
      .filter((line) => /runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: /.test(line));

  before(async () => {
    pending = minutes > 0 ? (desktopPending() ?? '') : 'E2E_DESKTOP_MINUTES is not set';
    if (pending) return;
    mainPc = await startMainPc({ port: await freePort() });
    desktop = await startDesktop(desktopBinary()!);
    console.log(`desktop program: ${desktopBinary()}, ${minutes} min`);
  });
  after(async () => {
    if (desktop) console.log(`the program said:\n${desktop.stderr().slice(-20_000)}`);
    await desktop?.stop();
    await mainPc?.stop();
  });

  it('pairs, signs in and keeps working without a fault report', { timeout: (minutes + 5) * 60_000 }, async (t) => {
    if (skipIfPending(t)) return;
    const { x, until } = desktop!;
    await waitForPort(7421);
    await desktop!.window();
    const wizard = await desktop!.settled('the wizard was shown');
    const paired = await fetch(`${RELAY}/kesta/pair`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ host: '127.0.0.1', port: mainPc!.port, code: mainPc!.pairingCode, fingerprint: mainPc!.fingerprint }),
    });
    assert.equal(paired.status, 200, await paired.text());
    // The page sees the pairing at its next status poll (every 10 s), then
    // offers the owner with the PIN field focused.
    await desktop!.settled('the sign-in form was shown', wizard, 2000);
    x('windowfocus', '--sync', await desktop!.window());
    x('type', '--delay', '60', '1234');
    await until('the main PC holds a session', async () => ((await control(mainPc!, 'GET', '/dev/state')).sessions >= 1 ? true : null), 60_000);

    const end = Date.now() + minutes * 60_000;
    let rounds = 0;
    while (Date.now() < end) {
      assert.deepEqual(faults(), [], 'the program reported a fault');
      assert.equal((await fetch(`${RELAY}/kesta/status`)).status, 200, 'the relay answers');
      // Change notices the screens load their data again on.
      await control(mainPc!, 'POST', '/dev/events', { raw: { kind: rounds % 5 === 4 ? 'resync' : 'order.changed', id: String(rounds) } });
      rounds += 1;
      await sleep(2000);
    }
    assert.deepEqual(faults(), [], 'the program reported a fault');
    assert.equal((await fetch(`${RELAY}/kesta/status`)).status, 200, 'the relay answers');
    console.log(`worked ${minutes} min, ${rounds} rounds`);
  });
});
