/**
 * Changing the quantity of a dish whose units sit in different kitchen
 * states: the main PC plans where the units come from (never-sent units
 * first, then what the kitchen has not started, then a request the kitchen
 * answers, then write-offs) and carries the plan out.
 */
import { fail } from '../errors.ts';
import type { Ctx } from '../rules.ts';
import { newTicket } from './kitchen.ts';
import { isLive, splitLine, type ChangeRecord, type LineRecord, type OrderRecord } from './orders.ts';

export type Stage = 'waiting' | 'held' | 'sent' | 'preparing' | 'ready' | 'served';
export type PlanAction = 'remove' | 'cancel_kitchen' | 'ask_kitchen' | 'write_off';

export interface PlanStep {
  action: PlanAction;
  quantity: number;
  stage: Stage;
  ticketNumber?: number;
  lineId: string;
}

export const groupOf = (order: OrderRecord, line: LineRecord) => order.lines.filter((l) => (l.groupId ?? l.id) === (line.groupId ?? line.id));

export function stageOf(line: LineRecord): Stage {
  if (line.status === 'new') return line.held ? 'held' : 'waiting';
  return line.status as Stage;
}

const pendingOn = (order: OrderRecord, line: LineRecord) =>
  order.changes.filter((c) => c.lineId === line.id && c.status === 'pending').reduce((a, c) => a + c.quantity, 0);

export function history(order: OrderRecord, line: LineRecord) {
  const group = groupOf(order, line);
  const stages: Record<Stage, number> = { waiting: 0, held: 0, sent: 0, preparing: 0, ready: 0, served: 0 };
  for (const l of group.filter(isLive)) stages[stageOf(l)] += l.quantity;
  const ids = new Set(group.map((l) => l.id));
  return {
    current: group.filter(isLive).reduce((a, l) => a + l.quantity, 0),
    stages,
    cancelled: group.filter((l) => !isLive(l)).reduce((a, l) => a + l.quantity, 0),
    requests: order.changes.filter((c) => ids.has(c.lineId)).map((c) => ({ id: c.id, status: c.status, quantity: c.quantity, reason: c.reason })),
  };
}

const ORDER: { stage: Stage; action: PlanAction }[] = [
  { stage: 'waiting', action: 'remove' },
  { stage: 'held', action: 'remove' },
  { stage: 'sent', action: 'cancel_kitchen' },
  { stage: 'preparing', action: 'ask_kitchen' },
  { stage: 'ready', action: 'write_off' },
  { stage: 'served', action: 'write_off' },
];

/** Where `count` fewer units come from, latest lines first within a state; units already asked about are left alone. */
export function planDecrease(ctx: Ctx<unknown>, order: OrderRecord, group: LineRecord[], count: number): PlanStep[] {
  const steps: PlanStep[] = [];
  let left = count;
  for (const { stage, action } of ORDER) {
    for (const line of [...group].reverse()) {
      if (left <= 0) break;
      if (!isLive(line) || stageOf(line) !== stage) continue;
      const free = line.quantity - pendingOn(order, line);
      if (free <= 0) continue;
      const quantity = Math.min(free, left);
      const ids = new Set([line.id, ...group.map((l) => l.id)]);
      const ticket = ctx.r.tickets.find((t) => t.orderId === order.id && t.lineIds.includes(line.id)) ?? ctx.r.tickets.find((t) => t.orderId === order.id && t.lineIds.some((id) => ids.has(id)));
      steps.push({ action, quantity, stage, lineId: line.id, ...(ticket && stage !== 'waiting' && stage !== 'held' ? { ticketNumber: ticket.ticketNumber } : {}) });
      left -= quantity;
    }
  }
  if (left > 0) fail(409, 'KITCHEN_CHANGED', 'The kitchen is already asked about the rest of this dish.');
  return steps;
}

function cancelUnits(ctx: Ctx<unknown>, order: OrderRecord, line: LineRecord, quantity: number, reason: string): LineRecord {
  const part = splitLine(ctx.r, order, line, quantity);
  part.status = 'cancelled';
  part.held = false;
  part.cancelReason = reason;
  part.cancelledById = ctx.user.id;
  part.statusAt = ctx.now;
  return part;
}

export function carryOut(ctx: Ctx<unknown>, order: OrderRecord, steps: PlanStep[]): void {
  const told: LineRecord[] = [];
  for (const step of steps) {
    const line = order.lines.find((l) => l.id === step.lineId)!;
    if (step.action === 'remove') {
      // The kitchen never had these units: they leave the order without a trace.
      if (step.quantity >= line.quantity) order.lines.splice(order.lines.indexOf(line), 1);
      else line.quantity -= step.quantity;
    } else if (step.action === 'cancel_kitchen') {
      told.push(cancelUnits(ctx, order, line, step.quantity, 'Cancelled before the kitchen started'));
    } else if (step.action === 'ask_kitchen') {
      const change: ChangeRecord = { id: ctx.r.nextId('chg'), lineId: line.id, quantity: step.quantity, status: 'pending', reason: 'Customer changed the order', requestedById: ctx.user.id, requestedAt: ctx.now, decidedAt: null, note: '' };
      order.changes.push(change);
    } else {
      cancelUnits(ctx, order, line, step.quantity, `Written off after it was ${step.stage}`);
    }
  }
  if (told.length > 0) newTicket(ctx.r, order, ctx.user.id, [], { cancelledLineIds: told.map((l) => l.id) });
}

/** A kitchen answer to a cancel request: accepted units leave the order, rejected ones stay. */
export function resolveChange(ctx: Ctx<unknown>, order: OrderRecord, change: ChangeRecord, accept: boolean, note: string): void {
  if (change.status !== 'pending') fail(409, 'CHANGE_DECIDED', 'This request was already answered.');
  change.status = accept ? 'accepted' : 'rejected';
  change.decidedAt = ctx.now;
  change.note = note;
  const line = order.lines.find((l) => l.id === change.lineId);
  if (accept && line && isLive(line)) {
    const part = cancelUnits(ctx, order, line, Math.min(change.quantity, line.quantity), note || 'Stopped by the kitchen');
    // The one who asked took it off; the kitchen agreed.
    part.cancelledById = change.requestedById;
    part.cancelApprovedById = ctx.user.id;
  }
}

