// What the trial does to and reads from the world around the screens: the
// development main PC (what it holds, its faults) and each station's record
// on disk (read, made unreadable or unwritable, mended).

import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { staffApi, type StaffApi } from '../api.ts';
import { control } from '../relays.ts';
import type { Station } from '../station.ts';
import type { DevBill, DevGroup, DevOrder, DevPrintJob, DevQr, DevShift, FaultWindow, OwedFile, Snapshot, StationName, TrialRecord } from './record.ts';
import { ROUTES, type Fault, type RecordState } from './steps.ts';

/** A refusal of a payment, as the main PC answers one whose bill changed under it. */
const REFUSED = { status: 409, code: 'BILL_CHANGED', message: 'The bill changed meanwhile; try again.' } as const;

/** What each injected status answers, as a main PC would. */
const STATUS = {
  '500': { status: 500, code: 'INTERNAL', message: 'The main PC failed: database is locked' },
  '503': { status: 503, code: 'UNAVAILABLE', message: 'The main PC is busy. Try again in a moment.' },
  '401': { status: 401, code: 'UNAUTHENTICATED', message: 'Your session has ended. Please sign in again.' },
} as const;

/** The most entries a station's record holds. */
const OWED_LIMIT = 200;
/** The kind of the entries that fill a record up: no page knows it, each counts. */
export const FILLER = 'filler';

export class World {
  /** Each damaged record, with its bytes before it was made unreadable (null: there was no file). */
  private broken = new Map<StationName, { state: RecordState; saved: string | null }>();
  /** Faults armed and not yet seen used or taken away: their ids and windows. */
  private armed = new Map<number, { window: FaultWindow; holdMs: number; times: number }>();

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

  /**
   * A member of staff speaking to the main PC as another till would (a
   * session of its own each time: sessions may have expired): through this
   * station's relay, or with 'there' through the other station's own, where a
   * fault armed for this station alone does not meet it.
   */
  api(username: string, through: StationName = 'here'): Promise<StaffApi> {
    return staffApi(username, through === 'here' ? this.station.place : this.station.other.place);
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
    const [bills, orders, groups, shifts, qrs, charge, printJobs] = await Promise.all([
      this.dev('GET', '/dev/bills') as Promise<DevBill[]>,
      this.dev('GET', '/dev/orders') as Promise<DevOrder[]>,
      this.dev('GET', '/dev/merge-groups') as Promise<DevGroup[]>,
      this.dev('GET', '/dev/shifts') as Promise<DevShift[]>,
      this.dev('GET', '/dev/upi-requests') as Promise<DevQr[]>,
      this.chargeOfD1(),
      this.dev('GET', '/dev/print-jobs') as Promise<DevPrintJob[]>,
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
      printJobs: printJobs.map(({ at, billId, kind, byId, deviceId }) => ({ at, billId, kind, byId, deviceId })),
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

  /** Arms a fault for the next request(s) of its route; with `only`, for that station's requests alone. */
  async arm(fault: Fault, only?: StationName): Promise<void> {
    const [method, path] = ROUTES[fault.route];
    const body =
      fault.kind === 'held'
        ? { delayMs: fault.holdMs ?? 3000, ...(fault.dropAfter ? { drop: true } : {}), ...(fault.loseAfter ? { loseAnswer: true } : {}), ...(fault.refuseAfter ? REFUSED : {}) }
        : fault.kind === 'loseAnswer' || fault.kind === 'drop'
          ? { [fault.kind]: true }
          : STATUS[fault.kind];
    const deviceId = only && (only === 'here' ? this.station.deviceId : this.station.other.deviceId);
    const made = await this.dev('POST', '/dev/faults', { method, path, times: fault.times, ...(deviceId ? { deviceId } : {}), ...body });
    const window: FaultWindow = { route: fault.route, kind: fault.kind, from: Date.now(), to: null, applied: false };
    this.record.faults.push(window);
    this.armed.set(made.id, { window, holdMs: fault.holdMs ?? 0, times: fault.times });
    if (fault.alsoRead) await this.arm({ route: fault.alsoRead, kind: 'drop', times: fault.alsoReadTimes ?? fault.times }, only);
  }

  /**
   * After a step: a fault it did not use is taken away (it must not hit a
   * later step's request); a used one ends its window, a held one when its
   * request has been let go.
   */
  async disarm(): Promise<void> {
    const left = await this.faultsLeft();
    for (const [id, { window, holdMs, times }] of this.armed) {
      if (left.has(id)) await this.dev('DELETE', `/dev/faults/${id}`).catch(() => undefined);
      this.ended(id, left, window, holdMs, times);
    }
  }

  async clearFaults(): Promise<void> {
    const left = await this.faultsLeft().catch(() => new Map<number, number>());
    await this.dev('DELETE', '/dev/faults');
    for (const [id, { window, holdMs, times }] of this.armed) this.ended(id, left, window, holdMs, times);
  }

  /** The faults still armed at the main PC, with how often each was used. */
  private async faultsLeft(): Promise<Map<number, number>> {
    return new Map(((await this.dev('GET', '/dev/state')).faults as { id: number; hits: number }[]).map((f) => [f.id, f.hits]));
  }

  /** A fault taken away: applied when the main PC used it (used up, or used at least once). */
  private ended(id: number, left: Map<number, number>, window: FaultWindow, holdMs: number, times: number): void {
    window.used = left.has(id) ? (left.get(id) ?? 0) : times;
    window.applied = window.used > 0;
    window.to = Date.now() + (window.applied ? holdMs : 0);
    this.armed.delete(id);
  }

  /**
   * A station's record can no longer be read (garbage in its place), written
   * (its temporary file's name taken by a folder), or has room for one more
   * entry only (entries of a kind no page knows fill it up).
   */
  breakRecord(state: RecordState, station: StationName = 'here'): void {
    if (this.broken.has(station)) this.mendRecord(station);
    const dir = this.dataDir(station);
    let saved: string | null = null;
    if (state === 'unreadable') {
      const file = join(dir, 'owed.json');
      saved = existsSync(file) ? readFileSync(file, 'utf8') : null;
      writeFileSync(file, '{"entries": [ this is not a record');
    } else if (state === 'nearlyFull') {
      const entries = this.owedFile(station).entries;
      const fillers = Array.from({ length: Math.max(0, OWED_LIMIT - 1 - entries.length) }, (_, i) => ({ id: `${FILLER}:${i}`, kind: FILLER }));
      writeFileSync(join(dir, 'owed.json'), JSON.stringify({ entries: [...entries, ...fillers] }));
    } else {
      mkdirSync(join(dir, 'owed.tmp', 'in-the-way'), { recursive: true });
    }
    this.broken.set(station, { state, saved });
    this.record.recordFaults.push({ station, state, from: Date.now(), to: null });
  }

  /** A station's record mended (both stations' when none is named). */
  mendRecord(station?: StationName): void {
    for (const name of station ? [station] : (['here', 'there'] as const)) {
      const broken = this.broken.get(name);
      if (!broken) continue;
      const dir = this.dataDir(name);
      if (broken.state === 'unreadable') {
        const file = join(dir, 'owed.json');
        if (broken.saved === null) rmSync(file, { force: true });
        else writeFileSync(file, broken.saved);
      } else if (broken.state === 'nearlyFull') {
        const file = this.owedFile(name);
        if (file.readable) writeFileSync(join(dir, 'owed.json'), JSON.stringify({ entries: file.entries.filter((e) => e.kind !== FILLER) }));
      } else {
        rmSync(join(dir, 'owed.tmp'), { recursive: true, force: true });
      }
      const open = [...this.record.recordFaults].reverse().find((f) => f.station === name && f.to === null);
      if (open) open.to = Date.now();
      this.broken.delete(name);
    }
  }

  recordState(station: StationName = 'here') {
    return this.broken.get(station)?.state ?? 'ok';
  }
}
