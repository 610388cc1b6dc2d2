import { spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { startProcess, stopProcess, untilReady } from './processes.ts';

const CUPSD = '/usr/sbin/cupsd';

// Copies every job (the file argument, else standard input) to the path after
// "capture:" in the device URI, one numbered file per job; the rename makes it
// appear whole.
const CAPTURE_BACKEND = `#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out="\${DEVICE_URI#*:}.$1"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
mv "$out.part" "$out"
`;

/**
 * A cupsd of the test's own (socket, spool and queues in a temporary folder;
 * /etc/cups untouched), with raw queues that keep each job's bytes and a PDF
 * queue. Processes started after `use()` (the relay, ovo-print) talk to it.
 */
export class PrivateCups {
  readonly dir: string;
  private cupsd: ChildProcess | null = null;

  static installed(): boolean {
    return existsSync(CUPSD) && existsSync('/usr/lib/cups/backend/cups-pdf');
  }

  constructor() {
    // Short, fixed base: a unix socket path must stay below 108 bytes.
    this.dir = mkdtempSync('/tmp/ovo-cups-');
    // Filters run as the unprivileged cups user and must reach the spool.
    chmodSync(this.dir, 0o755);
    for (const sub of ['conf', 'bin/backend', 'spool', 'tmp', 'cache', 'state', 'log', 'jobs']) mkdirSync(join(this.dir, sub), { recursive: true });
    chmodSync(join(this.dir, 'tmp'), 0o1777);
    chmodSync(join(this.dir, 'jobs'), 0o777);
    symlinkSync('/usr/lib/cups/filter', join(this.dir, 'bin/filter'));
    if (existsSync('/usr/lib/cups/daemon')) symlinkSync('/usr/lib/cups/daemon', join(this.dir, 'bin/daemon'));
    const d = this.dir;
    writeFileSync(
      join(d, 'conf/cups-files.conf'),
      `ServerRoot ${d}/conf\nServerBin ${d}/bin\nRequestRoot ${d}/spool\nTempDir ${d}/tmp\nCacheDir ${d}/cache\nStateDir ${d}/state\n` +
        `AccessLog ${d}/log/access_log\nErrorLog ${d}/log/error_log\nPageLog ${d}/log/page_log\n`,
    );
    writeFileSync(
      join(d, 'conf/cupsd.conf'),
      `Listen ${d}/cups.sock\nLogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n`,
    );
    this.backend('capture', CAPTURE_BACKEND);
  }

  get env(): Record<string, string> {
    // HOME keeps the user's own lpoptions (a default printer) out of the test.
    return { CUPS_SERVER: join(this.dir, 'cups.sock'), HOME: this.dir };
  }

  async start(): Promise<void> {
    const d = this.dir;
    this.cupsd = startProcess('private cupsd', CUPSD, ['-f', '-c', `${d}/conf/cupsd.conf`, '-s', `${d}/conf/cups-files.conf`], { stdio: 'ignore' });
    const running = () => existsSync(join(d, 'cups.sock')) && spawnSync('/usr/bin/lpstat', ['-r'], { env: { ...process.env, ...this.env }, encoding: 'utf8' }).stdout?.includes('scheduler is running');
    await untilReady(this.cupsd, 'the private cupsd', () => this.errorLog(), running);
  }

  /** Points this process's environment (inherited by processes started later) at this cupsd. */
  use(): void {
    Object.assign(process.env, this.env);
  }

  private backend(scheme: string, script: string, from?: string): void {
    const path = join(this.dir, 'bin/backend', scheme);
    if (from) copyFileSync(from, path);
    else writeFileSync(path, script);
    // Owned by root with no access for others: cupsd then runs it as root.
    chmodSync(path, 0o700);
  }

  client(program: string, args: string[]): string {
    const r = spawnSync(program, args, { env: { ...process.env, ...this.env }, encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`${program} ${args.join(' ')}: ${r.stderr}`);
    return r.stdout;
  }

  /** A raw queue whose jobs land in `jobs/<name>.<job id>`. */
  addCaptureQueue(name: string): void {
    this.client('/usr/sbin/lpadmin', ['-p', name, '-E', '-v', `capture:${join(this.dir, 'jobs', name)}`, '-m', 'raw']);
  }

  /** A PDF printer (A4 paper); cups-pdf writes into the job user's PDF folder. */
  addPdfQueue(name: string): void {
    this.backend('cups-pdf', '', '/usr/lib/cups/backend/cups-pdf');
    this.client('/usr/sbin/lpadmin', ['-p', name, '-E', '-v', 'cups-pdf:/', '-m', 'lsb/usr/cups-pdf/CUPS-PDF_opt.ppd']);
  }

  /** The jobs a capture queue received so far, oldest first. */
  jobs(name: string): string[] {
    const prefix = `${name}.`;
    return readdirSync(join(this.dir, 'jobs'))
      .filter((f) => f.startsWith(prefix) && !f.endsWith('.part'))
      .sort((a, b) => Number(a.slice(prefix.length)) - Number(b.slice(prefix.length)))
      .map((f) => join(this.dir, 'jobs', f));
  }

  idle(name: string): boolean {
    return this.client('/usr/bin/lpstat', ['-o', name]).trim() === '';
  }

  errorLog(): string {
    const path = join(this.dir, 'log/error_log');
    return existsSync(path) ? spawnSync('tail', ['-n', '40', path], { encoding: 'utf8' }).stdout : '';
  }

  async stop(): Promise<void> {
    const child = this.cupsd;
    this.cupsd = null;
    if (child) await stopProcess(child);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/**
 * The newest PDF cups-pdf wrote after `since` (ms) for a job whose title holds
 * `title` (cups-pdf names the file after it), from the folders it writes to as root.
 */
export function newestCupsPdf(since: number, title: string): string | null {
  const word = title.replace(/\W+/g, '_');
  const folders = [join(homedir(), 'PDF'), '/root/PDF', '/var/spool/cups-pdf/ANONYMOUS'];
  let best: { path: string; at: number } | null = null;
  for (const folder of folders) {
    if (!existsSync(folder)) continue;
    for (const name of readdirSync(folder)) {
      if (!name.endsWith('.pdf') || !name.includes(word)) continue;
      const path = join(folder, name);
      const at = statSync(path).mtimeMs;
      if (at >= since && (!best || at > best.at)) best = { path, at };
    }
  }
  return best?.path ?? null;
}
