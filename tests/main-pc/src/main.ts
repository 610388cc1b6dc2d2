import { parseArgs } from 'node:util';
import { MainPc } from './server.ts';
import { isSeedName, SEED_NAMES } from './seeds/index.ts';
import type { PairingKind } from './store.ts';

const { values } = parseArgs({
  options: {
    host: { type: 'string', multiple: true },
    port: { type: 'string', default: '7443' },
    state: { type: 'string', default: '.main-pc-state' },
    'pairing-code': { type: 'string' },
    'pairing-kind': { type: 'string', default: 'cashier' },
    'control-token': { type: 'string' },
    seed: { type: 'string', default: 'demo' },
  },
});

const hosts = (values.host ?? ['127.0.0.1']).flatMap((h) => h.split(',')).filter(Boolean);
const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`main-pc: bad --port ${values.port}`);
  process.exit(2);
}
const kind = values['pairing-kind'] as PairingKind;
if (!['cashier', 'kitchen', 'phone'].includes(kind)) {
  console.error(`main-pc: --pairing-kind must be cashier, kitchen or phone`);
  process.exit(2);
}

const seed = values.seed!;
if (!isSeedName(seed)) {
  console.error(`main-pc: --seed must be one of ${SEED_NAMES.join(', ')}`);
  process.exit(2);
}

const mainPc = new MainPc({
  hosts,
  port,
  stateDir: values.state!,
  pairingCode: values['pairing-code'],
  pairingKind: kind,
  controlToken: values['control-token'],
  seed,
});

try {
  const info = await mainPc.start();
  for (const host of info.hosts) console.log(`Main PC (development) listening on https://${host}:${info.port}`);
  console.log(`Certificate fingerprint: ${info.fingerprint}`);
  console.log(`Pairing code (${info.pairingKind}, one use, 10 minutes): ${info.pairingCode}`);
  console.log(JSON.stringify({ ready: true, ...info }));
} catch (error) {
  console.error(`main-pc: could not start: ${(error as Error).message}`);
  process.exit(1);
}

const stop = () => {
  void mainPc.stop().then(() => process.exit(0));
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
