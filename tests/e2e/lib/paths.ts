import { existsSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const e2eDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const repoRoot = resolve(e2eDir, '../..');
export const webDir = join(repoRoot, 'web');
export const mainPcDir = join(repoRoot, 'tests/main-pc');
export const artifactsDir = join(e2eDir, 'artifacts');

const RELAY_HOST = 'tests/relay-host/vendaro-relay-host';

/** The relay host program: $VENDARO_RELAY_HOST, else $BUILD_DIR, build/, then any build-* folder. */
export function relayHostBinary(): string | null {
  const candidates: string[] = [];
  if (process.env.VENDARO_RELAY_HOST) candidates.push(process.env.VENDARO_RELAY_HOST);
  if (process.env.BUILD_DIR) candidates.push(join(resolve(repoRoot, process.env.BUILD_DIR), RELAY_HOST));
  candidates.push(join(repoRoot, 'build', RELAY_HOST));
  for (const entry of readdirSync(repoRoot)) {
    if (entry.startsWith('build-')) candidates.push(join(repoRoot, entry, RELAY_HOST));
  }
  return candidates.find((path) => existsSync(path)) ?? null;
}
