import type { ChangeBody, ChangePlan, ExtraMode, LineHistory, Order, OrderLine, PlanStep } from '../api/contract/orders';
import { inputsKey } from '../api/requestId';
import { groupKey, isHeld, isWaiting } from './lines';

/** The lines of the picked line's dish and the line every request names. */
export function dishGroup(order: Order, picked: OrderLine) {
  const key = groupKey(picked);
  const group = order.items.filter((l) => groupKey(l) === key);
  const dishLine = group.find((l) => l.status !== 'cancelled') ?? picked;
  const waiting = group.filter(isWaiting);
  const held = group.filter(isHeld);
  const freeSent = group.filter((l) => l.status === 'sent' && !(l.pendingCancel ?? 0));
  // Holding takes what is waiting first, then the latest sent.
  const holdable = [...waiting, ...[...freeSent].reverse()];
  return { group, dishLine, waiting, held, freeSent, holdable };
}

export const unitsOf = (lines: OrderLine[]) => lines.reduce((sum, l) => sum + l.quantity, 0);

/** Where the pick of "Send Now", "Hold" or "Release Held" starts; null: stage at once. */
export function pickStart(action: 'send' | 'hold', lines: OrderLine[]): number | null {
  const total = unitsOf(lines);
  if (total <= 1) return null;
  if (action === 'send') return total;
  if (lines.some((l) => l.status === 'sent')) return 1;
  return Math.max(1, total - 1);
}

export function standRows(history: LineHistory): [string, number][] {
  const s = history.stages;
  const rows: [string, number][] = [
    ['Total Ordered', history.current],
    ['Sent to Kitchen', s.sent + s.preparing + s.ready + s.served],
    ['On Hold', s.held],
  ];
  if (s.waiting > 0) rows.push(['Not Sent', s.waiting]);
  if (history.cancelled > 0) rows.push(['Cancelled', history.cancelled]);
  return rows;
}

/** "Being prepared 1 · Ready 2", or empty when nothing is started. */
export function startedText(history: LineHistory): string {
  const s = history.stages;
  const parts: [string, number][] = [
    ['Being prepared', s.preparing],
    ['Ready', s.ready],
    ['Served', s.served],
  ];
  return parts
    .filter(([, n]) => n > 0)
    .map(([label, n]) => `${label} ${n}`)
    .join(' · ');
}

export interface ChangeDraft {
  history: LineHistory;
  wanted: number;
  extra: ExtraMode;
  note: string;
  lineNote: string;
}

/** Units of the dish the kitchen is already asked to cancel and has not answered. */
export const askedUnits = (h: LineHistory) => h.requests.filter((r) => r.status === 'pending').reduce((sum, r) => sum + r.quantity, 0);

/**
 * What stays of the dish once the kitchen does what it was asked: the quantity
 * the dialog starts from and measures a change against. Units already asked
 * about still count on the order, so a wanted quantity taken from the whole
 * would ask the kitchen a second time for what it was asked once.
 */
export const staying = (h: LineHistory) => Math.max(0, h.current - askedUnits(h));

/** What the kitchen decided on a cancel request, said when it answered before a take-back whose answer was lost. */
export function kitchenAnsweredText(status: string): string {
  if (status === 'accepted') return 'The kitchen answered this cancel request first: it stopped the dish, so those units are off the order.';
  if (status === 'rejected') return 'The kitchen answered this cancel request first: the dish was already made and stays on the order.';
  return `This cancel request is ${status} now.`;
}

export const noteChanged = (d: Pick<ChangeDraft, 'note' | 'lineNote'>) => d.note.trim() !== (d.lineNote ?? '').trim();
export const isChange = (d: ChangeDraft) => d.wanted !== staying(d.history) || noteChanged(d);

/** The main PC counts the units it was asked about as on the order: they are sent as kept, so only the rest is planned. */
const sentQuantity = (d: ChangeDraft) => d.wanted + askedUnits(d.history);

export function changeBody(d: ChangeDraft): ChangeBody {
  const body: ChangeBody = { quantity: sentQuantity(d), seen: d.history.stages };
  if (d.wanted > staying(d.history)) body.extra = d.extra;
  if (noteChanged(d)) body.note = d.note.trim();
  return body;
}

/** The inputs a commit's request id belongs to: the whole change body, what the kitchen had when it was read included. */
export const changeRequestKey = (d: ChangeDraft) => inputsKey(changeBody(d));

export const planApplies = (plan: ChangePlan | null, d: ChangeDraft) =>
  plan !== null && plan.wanted === sentQuantity(d) && isChange(d);

const units = (q: number) => (q === 1 ? 'it' : 'them');

export function stepSentence(step: PlanStep): string {
  const q = step.quantity;
  switch (step.action) {
    case 'remove':
      return `Take ${q} off — ${step.stage === 'held' ? 'on hold' : 'waiting'}, the kitchen never had ${units(q)}.`;
    case 'cancel_kitchen':
      return `Cancel ${q} sent${step.ticketNumber != null ? ` on KOT ${step.ticketNumber}` : ''} — the kitchen has not started ${units(q)}; the kitchen is told.`;
    case 'ask_kitchen':
      return `Ask the kitchen to cancel ${q} — ${q === 1 ? 'it is' : 'they are'} being prepared. ${q === 1 ? 'It stays' : 'They stay'} on the order and the bill until the kitchen answers.`;
    default: {
      const ready = step.stage === 'ready';
      return `Write off ${q} — already ${ready ? 'ready' : 'served'}. It is recorded as cancelled after ${ready ? 'it was ready' : 'it was served'}, not as never made.`;
    }
  }
}

export const planTooltip = (plan: ChangePlan | null) => (plan ? plan.steps.map(stepSentence).join(' ') : '');

/** The submit button's words and whether it is drawn as a danger. */
export function submitLabel(d: ChangeDraft, plan: ChangePlan | null, working: boolean): { label: string; danger: boolean } {
  const applies = planApplies(plan, d);
  const danger = applies && plan!.steps.length > 0;
  if (working) return { label: 'Working…', danger };
  if (!isChange(d)) return { label: 'Update', danger };
  const stays = staying(d.history);
  if (d.wanted > stays) {
    const n = d.wanted - stays;
    const label = d.extra === 'send' ? `Add ${n} & send` : d.extra === 'hold' ? `Add ${n} on hold` : `Add ${n}`;
    return { label, danger };
  }
  if (d.wanted < stays) {
    const n = stays - d.wanted;
    if (!applies) return { label: 'Change', danger };
    const steps = plan!.steps;
    if (steps.length > 0 && steps.every((s) => s.action === 'remove')) return { label: `Take ${n} off`, danger };
    if (steps.length > 0 && steps.every((s) => s.action === 'ask_kitchen')) return { label: 'Ask the kitchen', danger };
    return { label: `Cancel ${n}`, danger };
  }
  return { label: 'Save note', danger };
}
