import { chmodSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { launchBrowser } from './browser.ts';
import { startChildNetns, type ChildNetns } from './netns.ts';
import { startWebServer, tempDir, type MainPcProcess } from './processes.ts';
import { control, startPairedRealRelay, type RelayUnderTest } from './relays.ts';

// A second station that is another PC: a network namespace of its own (made
// before the main PC starts, so that the main PC can listen on its end of the
// link), with its own relay on its own 127.0.0.1:7421 and data folder, paired
// with the main PC over the link, its own web server on 127.0.0.1:1420 and its
// own Chromium. Two pages on one relay are one station; these are two.

/** The name the second station pairs under. */
export const OTHER_STATION_NAME = 'Second till';

/** The second station's network: its address 10.78.0.2, the main PC's end of the link 10.78.0.1. */
export function otherStationNetwork(): Promise<ChildNetns> {
  return startChildNetns({ label: 'second station', link: 'vtill', address: '10.78.0.2', peer: '10.78.0.1' });
}

export interface OtherStationProcesses {
  relay: RelayUnderTest;
  browser: Browser;
  stop(): Promise<void>;
}

/** A script that runs Chromium in the namespace: playwright talks to it over the pipes it hands down. */
function chromiumInside(network: ChildNetns): string {
  const [command, args] = network.command('/usr/bin/chromium', []);
  const quote = (word: string) => `'${word.replace(/'/g, `'\\''`)}'`;
  const path = join(tempDir('chromium'), 'chromium');
  writeFileSync(path, `#!/bin/sh\nexec ${[command, ...args].map(quote).join(' ')} "$@"\n`);
  chmodSync(path, 0o755);
  return path;
}

/**
 * Starts the second station in its network and pairs it with a new Cashier
 * PC code at the main PC's end of the link. Resolves to a reason text when
 * its relay cannot pair; a failed start leaves nothing running.
 */
export async function startOtherStation(network: ChildNetns, mainPc: MainPcProcess): Promise<OtherStationProcesses | string> {
  const { code } = await control(mainPc, 'POST', '/dev/pairing-codes', { kind: 'cashier' });
  const relay = await startPairedRealRelay(mainPc, 'cashier', { place: network, host: network.peer, code, deviceName: OTHER_STATION_NAME });
  if (typeof relay === 'string') return `the second station: ${relay}`;
  let web: { stop(): Promise<void> } | null = null;
  let browser: Browser | null = null;
  const stop = async () => {
    for (const step of [() => browser?.close(), () => web?.stop(), () => relay.stop()]) await Promise.resolve(step()).catch(() => undefined);
  };
  try {
    web = await startWebServer(network);
    browser = await launchBrowser(chromiumInside(network));
  } catch (error) {
    await stop();
    throw error;
  }
  return { relay, browser, stop };
}
