// What the trial prints: what the main PC and each station's record held,
// and the table of histories with its totals line.

import { money, type Snapshot, type TrialRecord } from './record.ts';
import { whoOfId } from './steps.ts';

/** What the main PC and both records held, in a few lines (the bills the history touched). */
export function snapshotText(snapshot: Snapshot, record: TrialRecord): string[] {
  const since = record.startedAt;
  const lines = ['the main PC held:'];
  const touched = snapshot.bills.filter((b) => b.status === 'unpaid' || Date.parse(b.createdAt) >= since || b.payments.some((p) => Date.parse(p.at) >= since));
  for (const b of touched) {
    const orders = b.orderIds.length ? b.orderIds.join('+') : b.orderId;
    lines.push(`  bill ${b.invoiceNumber} (${orders}) ${b.status}, total ${money(b.totalMinor)}, paid ${money(b.paidMinor)}, due ${money(b.dueMinor)}`);
    for (const p of b.payments) {
      lines.push(`    ${p.kind} ${money(p.amountMinor)} ${p.methodName} by ${whoOfId(p.byId) ?? p.byId} in ${p.shiftId ?? 'no shift'}${p.requestId ? ` (requestId ${p.requestId})` : ''}`);
    }
  }
  for (const g of snapshot.groups) lines.push(`  merge ${g.orderIds.join(' + ')}, bill ${snapshot.bills.find((b) => b.id === g.billId)?.invoiceNumber ?? 'none'}`);
  for (const q of snapshot.qrs.filter((x) => Date.parse(x.createdAt) >= since)) {
    lines.push(`  QR ${q.id} ${money(q.amountMinor)} on ${q.invoiceNumber}: ${q.status}${q.closeReason ? ` (${q.closeReason})` : ''}`);
  }
  const started = snapshot.orders.filter((o) => record.intents.some((i) => i.name === o.customerName));
  for (const o of started) lines.push(`  order #${o.orderNumber} for ${o.customerName}: ${o.status}`);
  if (snapshot.chargeMinor !== null) lines.push(`  D1's delivery charge ${money(snapshot.chargeMinor)}`);
  for (const station of ['here', 'there'] as const) {
    const file = snapshot.owed[station];
    lines.push(`${station === 'here' ? 'this station' : 'the second station'}'s owed.json held:${file.readable ? (file.entries.length ? '' : ' nothing') : ' (unreadable)'}`);
    for (const e of file.entries) lines.push(`  ${JSON.stringify(e)}`);
  }
  return lines;
}

export interface Totals {
  histories: number;
  /** Steps whose main action happened. */
  steps: number;
  /** Steps drawn whose main action did not happen. */
  undone: number;
  /** Faults the main PC applied, programs killed and records damaged. */
  faults: number;
  broken: number;
}

/** "42 histories, 610 steps, 12 not done, 233 faults injected, 0 rules broken" */
export const totalsLine = (t: Totals) => `${t.histories} histories, ${t.steps} steps, ${t.undone} not done, ${t.faults} faults injected, ${t.broken} rules broken`;

export interface TableRow {
  seed: number;
  steps: number;
  faults: number;
  undone: number;
  broken: number[];
  seconds: number;
  /** The mutants' stories the history drew, and those it held as it happened. */
  drawn?: string[];
  stories?: string[];
}

/** The table of histories run: one row each, then the totals line last. */
export function table(rows: readonly TableRow[]): string {
  const head = ['seed', 'steps', 'faults', 'not done', 'rules broken', 'time'];
  const body = rows.map((r) => [String(r.seed), String(r.steps), String(r.faults), String(r.undone), r.broken.length ? r.broken.map((n) => `rule ${n}`).join(', ') : '-', `${r.seconds.toFixed(0)} s`]);
  const widths = head.map((h, i) => Math.max(h.length, ...body.map((row) => row[i].length)));
  const line = (cells: string[]) => cells.map((c, i) => c.padEnd(widths[i])).join('  ').trimEnd();
  const totals: Totals = {
    histories: rows.length,
    steps: rows.reduce((a, r) => a + r.steps, 0),
    undone: rows.reduce((a, r) => a + r.undone, 0),
    faults: rows.reduce((a, r) => a + r.faults, 0),
    broken: rows.reduce((a, r) => a + r.broken.length, 0),
  };
  return [line(head), ...body.map(line), totalsLine(totals)].join('\n');
}
