import { launchBrowser, newPage } from './lib/browser.ts';
import { startWebServer, PAGE_ORIGIN } from './lib/processes.ts';
const FP = 'f590cbc30334844029797fa79898e65f1b4014b667600d27447c5da08dbb2a89';
const STAFF = [
  { id: 'u-owner', username: 'anita', fullName: 'Anita Rao', roleName: 'Owner', permissions: ['orders.create'], pinLength: 4, isOwner: true, isAdmin: true },
  { id: 'u-k', username: 'ravi', fullName: 'Ravi Kumar', roleName: '', permissions: ['kitchen.view'], pinLength: 4, isOwner: false, isAdmin: false },
];
const web = await startWebServer();
const browser = await launchBrowser();
let mode: 'unpaired' | 'paired' | 'down' = 'unpaired';
let health = true;
for (const [w, h] of [[1366, 768], [1920, 1080], [1024, 600]]) {
  const page = await newPage(browser, w, h);
  await page.route('http://127.0.0.1:7421/**', async (route) => {
    const url = new URL(route.request().url());
    const json = (body: unknown, status = 200) => route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body), headers: { 'access-control-allow-origin': PAGE_ORIGIN } });
    if (mode === 'down') return route.abort();
    switch (url.pathname) {
      case '/kesta/status': return json(mode === 'paired' ? { paired: true, kind: 'cashier', name: 'TILL-1', restaurantName: 'Saffron Table', hosts: ['192.168.1.10'], port: 7443, fingerprint: FP } : { paired: false });
      case '/kesta/probe': return json({ host: '192.168.1.10', port: 7443, fingerprint: FP });
      case '/kesta/pair': return json({ error: { code: 'PAIRING_CODE_INVALID', message: 'This pairing code is wrong or has expired. Make a new one in Admin Control → Devices.' } }, 400);
      case '/health': return health ? json({ status: 'ok', service: 'ovo-server', version: '4.2.0' }) : json({ error: { code: 'MAIN_PC_UNREACHABLE', message: 'x' } }, 502);
      case '/api/v1/auth/pin-staff': return json(STAFF);
      case '/api/v1/auth/pin-login': return json({ token: 't', user: STAFF[0] });
      default: return json({ error: { code: 'NOT_FOUND', message: 'no' } }, 404);
    }
  });
  const shot = (n: string) => page.screenshot({ path: `/tmp/vis/${n}-${w}x${h}.png` });
  mode = 'unpaired'; health = true;
  await page.goto(`${PAGE_ORIGIN}/`);
  await page.getByRole('heading', { name: 'Connect to the main PC' }).waitFor();
  await page.getByLabel('Main PC address').fill('192.168.1.10');
  await shot('wizard1');
  await page.getByRole('button', { name: 'Connect' }).click();
  await page.getByLabel('Pairing code').fill('ABCD-1234');
  await page.getByRole('button', { name: 'Codes match — pair' }).click();
  await page.getByRole('alert').waitFor();
  await shot('wizard2');
  mode = 'paired';
  await page.goto(`${PAGE_ORIGIN}/`);
  await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  await page.waitForTimeout(300);
  await shot('signin');
  await page.getByRole('button', { name: 'Support and server details' }).click();
  await shot('support');
  await page.getByRole('button', { name: 'Close', exact: true }).focus();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await shot('guard');
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Sign in with username & password' }).click();
  await shot('password');
  await page.getByRole('button', { name: 'Back to PIN' }).click();
  await page.getByLabel('PIN', { exact: true }).fill('1234');
  await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
  await shot('cashier');
  await page.getByRole('button', { name: 'Sign out' }).click();
  health = false;
  await page.getByRole('heading', { name: 'Cannot reach the main PC' }).waitFor();
  await shot('unreachable');
  mode = 'down';
  await page.goto(`${PAGE_ORIGIN}/`);
  await page.getByRole('heading', { name: 'The local server is not running' }).waitFor();
  await shot('notrunning');
  await page.context().close();
}
await browser.close();
await web.stop();
