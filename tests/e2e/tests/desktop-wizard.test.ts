import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { desktopWithMainPc } from '../lib/desktopRun.ts';
import { control, RELAY } from '../lib/relays.ts';

// The real desktop program in a private Xvfb: its own window, its own relay
// and the embedded interface, driven by the keyboard as a person would.

describe('the real desktop window pairs with the main PC through its wizard', () => {
  const run = desktopWithMainPc();
  const shot = (name: string) => console.log(`screenshot: ${run.desktop.shot(name)}`);

  it('shows the wizard, pairs with the printed code and signs in with a PIN', async (t) => {
    if (run.skip(t)) return;
    const { mainPc, desktop } = run;
    const { x, until } = desktop;
    await desktop.relayListening();
    const window = await desktop.window();
    assert.deepEqual(await (await fetch(`${RELAY}/kesta/status`)).json(), { paired: false });
    await desktop.settled('the wizard was drawn');
    shot('wizard');

    x('windowfocus', '--sync', window);
    x('type', '--delay', '40', '127.0.0.1');
    x('key', 'Tab', 'ctrl+a');
    x('type', '--delay', '40', String(mainPc.port));
    const typed = desktop.screen();
    x('key', 'Return');
    // The probe of the main PC leads to the security code step.
    await desktop.settled('the security code step was shown', typed, 2000);
    shot('security-code');

    x('type', '--delay', '40', mainPc.pairingCode.toLowerCase());
    const code = desktop.screen();
    x('key', 'Return');
    const status = await until('the station paired', async () => {
      const view = await (await fetch(`${RELAY}/kesta/status`)).json();
      return view.paired ? view : null;
    }, 60_000);
    assert.equal(status.fingerprint, mainPc.fingerprint);
    assert.deepEqual(status.hosts, ['127.0.0.1']);
    assert.equal(status.name, 'TILL-SMOKE');
    await desktop.settled('the sign-in form was shown', code, 2000);
    shot('signin');

    // The owner is preselected and the PIN field has the focus; 4 digits sign in.
    const form = desktop.screen();
    x('type', '--delay', '60', '1234');
    await until('the main PC holds a session', async () => ((await control(mainPc, 'GET', '/dev/state')).sessions === 1 ? true : null), 60_000);
    await desktop.settled('the signed-in screen was drawn', form);
    shot('signed-in');
  });
});
