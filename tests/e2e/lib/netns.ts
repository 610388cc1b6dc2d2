import { execFileSync } from 'node:child_process';
import { closeSync, openSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { e2eDir } from './paths.ts';
import { closeAtEnd, startProcess, stopProcess, untilReady, type Place } from './processes.ts';

// Another PC for a test file: a network namespace made inside the file's own
// (run-tests.sh's), with loopback of its own and a veth link to the file's
// namespace. run-tests.sh only sees the processes of the file's namespace, so
// this one ends its own: everything started in it gets SIGKILL from the kernel
// when the test process dies (setpriv --pdeathsig), and stop() ends whatever
// else is in it.

export interface ChildNetns extends Place {
  /** Its address on the link, and the address of the file's end of it. */
  address: string;
  peer: string;
  /** Ends every process in it and removes the link; also run when the file's tests are over. */
  stop(): Promise<void>;
}

const ip = (...args: string[]) => execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });

/** Refuses to make links in a network that is not a test file's private namespace. */
export function assertPrivateNetwork(): void {
  const links = readFileSync('/proc/net/dev', 'utf8');
  if (!links.includes('lo:') || links.split('\n').some((l) => /^\s*(eth|en|wl)/.test(l))) {
    throw new Error('refusing to touch a network that is not a private namespace');
  }
}

/** The processes whose network namespace is `ns` (a readlink of /proc/<pid>/ns/net). */
function processesIn(ns: string): number[] {
  const pids: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/ns/net`) === ns) pids.push(Number(entry));
    } catch {
      // Ended meanwhile.
    }
  }
  return pids;
}

function signal(pids: number[], name: NodeJS.Signals): void {
  for (const pid of pids) {
    try {
      process.kill(pid, name);
    } catch {
      // Ended meanwhile.
    }
  }
}

/**
 * Makes the namespace: its holder (which also makes the test's requests in
 * there), loopback up, and a veth pair `${link}0` (here, `peer`/24) and
 * `${link}1` (there, `address`/24).
 */
export async function startChildNetns(options: { label: string; link: string; address: string; peer: string }): Promise<ChildNetns> {
  const { label, link, address, peer } = options;
  assertPrivateNetwork();
  const ownNs = readlinkSync('/proc/self/ns/net');
  const holder = startProcess(`network namespace (${label})`, 'setpriv', ['--pdeathsig', 'KILL', 'unshare', '-n', process.execPath, join(e2eDir, 'lib/netnsAgent.mjs')], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  holder.stderr!.on('data', (d) => (stderr += d));
  // A write after it ended fails the call below, not the test process.
  holder.stdin!.on('error', () => undefined);
  const waiting = new Map<number, { resolve(value: any): void; reject(error: Error): void }>();
  let ready: () => void = () => undefined;
  const readied = new Promise<void>((resolve) => (ready = resolve));
  createInterface({ input: holder.stdout! }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.ready) return ready();
    const call = waiting.get(message.id);
    waiting.delete(message.id);
    if (message.error !== undefined) call?.reject(new Error(`inside ${label}: ${message.error}`));
    else call?.resolve(message.result);
  });
  holder.once('exit', () => {
    for (const call of waiting.values()) call.reject(new Error(`the namespace's holder (${label}) ended${stderr ? `: ${stderr}` : ''}`));
    waiting.clear();
  });
  let nextId = 0;
  const ask = (op: string, args: Record<string, unknown>) =>
    new Promise<any>((resolve, reject) => {
      if (holder.exitCode !== null || holder.signalCode !== null) return reject(new Error(`the namespace's holder (${label}) has ended`));
      const id = ++nextId;
      waiting.set(id, { resolve, reject });
      holder.stdin!.write(`${JSON.stringify({ id, op, ...args })}\n`);
    });

  // Held open by the test process, the namespace outlives its holder and its
  // number cannot pass to another namespace while this one is being ended.
  let fd: number | null = null;
  let ns = '';
  let stopped = false;
  const stop = closeAtEnd(async () => {
    stopped = true;
    holder.stdin?.end();
    await stopProcess(holder);
    if (ns) {
      // SIGTERM first (Chromium and vite tidy up), then SIGKILL until none is left.
      signal(processesIn(ns), 'SIGTERM');
      for (let i = 0; i < 30 && processesIn(ns).length; i += 1) await new Promise((r) => setTimeout(r, 100));
      for (let i = 0; i < 100 && processesIn(ns).length; i += 1) {
        signal(processesIn(ns), 'SIGKILL');
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    try {
      ip('link', 'del', `${link}0`);
    } catch {
      // Gone with the namespace, or never made.
    }
    if (fd !== null) closeSync(fd);
    fd = null;
  });
  process.once('exit', () => {
    if (!stopped && ns) signal(processesIn(ns), 'SIGKILL');
  });

  try {
    await untilReady(holder, `the network namespace (${label})`, () => stderr, readied);
    fd = openSync(`/proc/${holder.pid}/ns/net`, 'r');
    ns = readlinkSync(`/proc/self/fd/${fd}`);
    if (ns === ownNs) throw new Error(`the network namespace (${label}) is the file's own`);
    const path = `/proc/${process.pid}/fd/${fd}`;
    const command = (cmd: string, args: string[]): [string, string[]] => ['setpriv', ['--pdeathsig', 'KILL', 'nsenter', `--net=${path}`, cmd, ...args]];
    const inside = (...args: string[]) => execFileSync(...command('ip', args), { stdio: ['ignore', 'ignore', 'pipe'] });
    inside('link', 'set', 'lo', 'up');
    ip('link', 'add', `${link}0`, 'type', 'veth', 'peer', 'name', `${link}1`, 'netns', String(holder.pid));
    ip('addr', 'add', `${peer}/24`, 'dev', `${link}0`);
    ip('link', 'set', `${link}0`, 'up');
    inside('addr', 'add', `${address}/24`, 'dev', `${link}1`);
    inside('link', 'set', `${link}1`, 'up');
    return {
      label,
      address,
      peer,
      command,
      listens: (port, host = '127.0.0.1') => ask('listens', { port, host }),
      fetch: (url, init = {}) => ask('fetch', { url, ...init }),
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
