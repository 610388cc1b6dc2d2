// What the trial does to and reads from the world around the screens: the
// development main PC (what it holds, its faults) and each station's record
// on disk (read, made unreadable or unwritable, mended).

import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { staffApi, type StaffApi } from '../api.ts';
import { control } from '../relays.ts';
import type { Station } from '../station.ts';
import type { DevBill, DevGroup, DevOrder, DevQr, DevShift, OwedFile, Snapshot, StationName, TrialRecord } from './record.ts';
import { ROUTES, type Fault } from './steps.ts';

/** What each injected status answers, as a main PC would. */
const STATUS = {
  '500': { status: 500, code: 'INTERNAL', message: 'The main PC failed: database is locked' },
  '503': { status: 503, code: 'UNAVAILABLE', message: 'The main PC is busy. Try again in a moment.' },
  '401': { status: 401, code: 'UNAUTHENTICATED', message: 'Your session has ended. Please sign in again.' },
} as const;

export class World {
  /** The record's bytes before it was made unreadable (null: there was no file). */
  private saved: string | null = null;
  private broken: 'unreadable' | 'unwritable' | null = null;
  /** Faults armed and not yet seen used or taken away: their ids and windows. */
  private armed = new Map<number, { window: TrialRecord['faults'][number]; holdMs: number }>();

  constructor(
    private readonly station: Station,
    private readonly record: TrialRecord,
  ) {}

  private dataDir(name: StationName) {
    return name === 'here' ? this.station.dataDir : this.station.other.dataDir;
  }

  dev(method: string, path: string, body?: unknown): Promise<any> {
    return control(this.station.mainPc, method, path, body);
  }

  /** A member of staff speaking to the main PC as another till would (a session of its own each time: sessions may have expired). */
  api(username: string): Promise<StaffApi> {
    return staffApi(username);
  }

  owedFile(name: StationName): OwedFile {
    const file = join(this.dataDir(name), 'owed.json');
    if (!existsSync(file)) return { readable: true, entries: [] };
    try {
      const parsed = JSON.parse(readFileSync(file, 'utf8'));
      return { readable: Array.isArray(parsed?.entries), entries: Array.isArray(parsed?.entries) ? parsed.entries : [] };
    } catch {
      return { readable: false, entries: [] };
    }
  }

  async snapshot(step: number): Promise<Snapshot> {
    const [bills, orders, groups, shifts, qrs, charge] = await Promise.all([
      this.dev('GET', '/dev/bills') as Promise<DevBill[]>,
      this.dev('GET', '/dev/orders') as Promise<DevOrder[]>,
      this.dev('GET', '/dev/merge-groups') as Promise<DevGroup[]>,
      this.dev('GET', '/dev/shifts') as Promise<DevShift[]>,
      this.dev('GET', '/dev/upi-requests') as Promise<DevQr[]>,
      this.chargeOfD1(),
    ]);
    return {
      at: Date.now(),
      step,
      bills,
      orders,
      groups,
      shifts,
      qrs: qrs.map(({ id, billId, invoiceNumber, status, amountMinor, provider, reference, utr, createdAt, closeReason }) => ({
        id,
        billId,
        invoiceNumber,
        status,
        amountMinor,
        provider,
        reference,
        utr,
        createdAt,
        closeReason,
      })),
      owed: { here: this.owedFile('here'), there: this.owedFile('there') },
      chargeMinor: charge,
    };
  }

  async chargeOfD1(): Promise<number | null> {
    try {
      const api = await this.api('vikram');
      const reply = await api.get('/api/v1/delivery-fee/orders/ord-12');
      return reply.status === 200 ? (reply.body.details.feeMinor as number) : null;
    } catch {
      return null;
    }
  }

  /** Arms a fault for the next request(s) of its route. */
  async arm(fault: Fault): Promise<void> {
    const [method, path] = ROUTES[fault.route];
    const body =
      fault.kind === 'held'
        ? { delayMs: fault.holdMs ?? 3000 }
        : fault.kind === 'loseAnswer' || fault.kind === 'drop'
          ? { [fault.kind]: true }
          : STATUS[fault.kind];
    const made = await this.dev('POST', '/dev/faults', { method, path, times: fault.times, ...body });
    const window = { route: fault.route, kind: fault.kind, from: Date.now(), to: null };
    this.record.faults.push(window);
    this.armed.set(made.id, { window, holdMs: fault.holdMs ?? 0 });
  }

  /**
   * After a step: a fault it did not use is taken away (it must not hit a
   * later step's request); a used one ends its window, a held one when its
   * request has been let go.
   */
  async disarm(): Promise<void> {
    const left = new Set(((await this.dev('GET', '/dev/state')).faults as { id: number }[]).map((f) => f.id));
    for (const [id, { window, holdMs }] of this.armed) {
      if (left.has(id)) await this.dev('DELETE', `/dev/faults/${id}`).catch(() => undefined);
      window.to = Date.now() + holdMs;
      this.armed.delete(id);
    }
  }

  async clearFaults(): Promise<void> {
    await this.dev('DELETE', '/dev/faults');
    for (const { window, holdMs } of this.armed.values()) window.to = Date.now() + holdMs;
    this.armed.clear();
  }

  /** This station's record can no longer be read (garbage in its place) or written (its temporary file's name taken by a folder). */
  breakRecord(state: 'unreadable' | 'unwritable'): void {
    if (this.broken) this.mendRecord();
    const dir = this.dataDir('here');
    if (state === 'unreadable') {
      const file = join(dir, 'owed.json');
      this.saved = existsSync(file) ? readFileSync(file, 'utf8') : null;
      writeFileSync(file, '{"entries": [ this is not a record');
    } else {
      mkdirSync(join(dir, 'owed.tmp', 'in-the-way'), { recursive: true });
    }
    this.broken = state;
    this.record.recordFaults.push({ state, from: Date.now(), to: null });
  }

  mendRecord(): void {
    const dir = this.dataDir('here');
    if (this.broken === 'unreadable') {
      const file = join(dir, 'owed.json');
      if (this.saved === null) rmSync(file, { force: true });
      else writeFileSync(file, this.saved);
    } else if (this.broken === 'unwritable') {
      rmSync(join(dir, 'owed.tmp'), { recursive: true, force: true });
    }
    if (this.broken) {
      const open = this.record.recordFaults.at(-1);
      if (open && open.to === null) open.to = Date.now();
    }
    this.broken = null;
    this.saved = null;
  }

  get recordState() {
    return this.broken ?? 'ok';
  }
}
