// Never shows the window; checks what the page may and may not do.
import { shell, report, outcome, sleep } from './common.js';

const checks = {
  ungranted: await outcome(shell.invoke('allow_lan_port', { port: 7443 })),
  unknown: await outcome(shell.invoke('no_such_command', {})),
  name: await outcome(shell.app.getName()),
  version: await outcome(shell.app.getVersion()),
  badArgs: await outcome(shell.invoke('window.set_fullscreen', { fullscreen: 'yes' })),
  monitors: await outcome(shell.window.availableMonitors()),
  maximized: await outcome(shell.window.isMaximized()),
  inlineScriptRan: window.__inlineRan === true,
  secureContext: window.isSecureContext,
  randomUUID: typeof crypto.randomUUID === 'function',
  origin: location.origin,
};
try {
  localStorage.setItem('probe', 'kept');
  checks.localStorage = localStorage.getItem('probe');
} catch (error) {
  checks.localStorage = String(error);
}
checks.missingAsset = (await fetch('/assets/missing.js').catch((e) => ({ status: String(e) }))).status;
checks.cspHeader = (await fetch('/index.html')).headers.get('content-security-policy');
checks.scriptType = (await fetch('/assets/probe.js')).headers.get('content-type');
// Leaving the page's own origin is refused: the page keeps running here.
location.href = 'http://127.0.0.1:7421/kesta/status';
await sleep(500);
checks.stayed = location.origin;
await report('probe', checks);
