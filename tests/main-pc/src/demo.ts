/**
 * The development main PC for a newcomer's first run: starts it like main.ts
 * and prints, in plain words, what the station's pairing wizard asks for and
 * who can sign in. Development data only; run it on loopback or inside a
 * network namespace.
 */
import { parseArgs } from 'node:util';
import { MainPc } from './server.ts';
import { isSeedName, SEED_NAMES } from './seeds/index.ts';
import { DEMO_STAFF } from './seeds/staff.ts';

const { values } = parseArgs({
  options: {
    host: { type: 'string', multiple: true },
    port: { type: 'string', default: '7443' },
    state: { type: 'string', default: '.main-pc-state' },
    'pairing-kind': { type: 'string', default: 'cashier' },
    seed: { type: 'string', default: 'demo' },
  },
});

const hosts = (values.host ?? ['127.0.0.1']).flatMap((h) => h.split(',')).filter(Boolean);
const port = Number(values.port);
const kind = values['pairing-kind'] === 'kitchen' ? 'kitchen' : 'cashier';

/** The security code as the wizard shows it: the first half, 8 groups of 4. */
export const securityCode = (fingerprint: string) => fingerprint.slice(0, 32).toUpperCase().match(/.{4}/g)!.join(' ');

const seed = values.seed!;
if (!isSeedName(seed)) {
  console.error(`main-pc: --seed must be one of ${SEED_NAMES.join(', ')}`);
  process.exit(2);
}

const mainPc = new MainPc({ hosts, port, stateDir: values.state!, pairingKind: kind, seed });
try {
  const info = await mainPc.start();
  const pad = (text: string, width: number) => text.padEnd(width);
  const r = mainPc.restaurant;
  const lines = [
    '',
    'Development main PC (a stand-in for the restaurant server, demo data only)',
    `  Main PC address:  ${info.hosts[0]}${info.hosts.length > 1 ? `   (also ${info.hosts.slice(1).join(', ')})` : ''}`,
    `  Port:             ${info.port}`,
    `  Security code:    ${securityCode(info.fingerprint)}`,
    `                    (full fingerprint ${info.fingerprint})`,
    `  Pairing code:     ${info.pairingCode}   (${info.pairingKind === 'kitchen' ? 'Kitchen PC' : 'Cashier PC'}, works once, for 10 minutes)`,
    '',
    `  Restaurant:       ${r.profile.name}, seed "${seed}": ${r.tables.filter((t) => t.isActive).length} tables and boxes, ${r.menu.items.length} dishes, ${r.orders.size} orders (--seed empty|demo|large)`,
    '',
    '  Staff on the sign-in screen:',
    ...DEMO_STAFF.map(
      (s) =>
        `    ${pad(s.username, 8)} ${pad(`${s.fullName}${s.roleName ? ` (${s.roleName})` : ''}`, 24)} PIN ${pad(s.pin, 6)} password ${s.password}`,
    ),
    '',
    '  A new pairing code: restart this main PC. Stop it with Ctrl+C.',
    '',
  ];
  console.log(lines.join('\n'));
} catch (error) {
  console.error(`main-pc: could not start: ${(error as Error).message}`);
  process.exit(1);
}

const stop = () => void mainPc.stop().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
