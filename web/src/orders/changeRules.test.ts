import { describe, expect, it } from 'vitest';
import type { ChangePlan, LineHistory } from '../api/contract/orders';
import { changeBody, dishGroup, isChange, pickStart, planTooltip, standRows, startedText, submitLabel, type ChangeDraft } from './changeRules';
import { line, order } from '../../test/orderFixtures';

const history = (current: number, stages: Partial<LineHistory['stages']> = {}, cancelled = 0): LineHistory => ({
  current,
  stages: { waiting: 0, held: 0, sent: 0, preparing: 0, ready: 0, served: 0, ...stages },
  cancelled,
  requests: [],
});
const draft = (current: number, wanted: number, more: Partial<ChangeDraft> = {}): ChangeDraft => ({
  history: history(current),
  wanted,
  extra: 'waiting',
  note: '',
  lineNote: '',
  ...more,
});
const plan = (wanted: number, ...actions: string[]): ChangePlan => ({
  wanted,
  steps: actions.map((action) => ({ action, quantity: 1, stage: 'sent' })),
});

describe('submit button', () => {
  it.each([
    ['no change', draft(2, 2), null, 'Update', false],
    ['more, sent at once', draft(2, 3, { extra: 'send' }), plan(3), 'Add 1 & send', false],
    ['more, on hold', draft(2, 4, { extra: 'hold' }), plan(4), 'Add 2 on hold', false],
    ['more, next send', draft(2, 3), plan(3), 'Add 1', false],
    ['fewer, only removes', draft(3, 1), plan(1, 'remove', 'remove'), 'Take 2 off', true],
    ['fewer, only asks', draft(3, 2), plan(2, 'ask_kitchen'), 'Ask the kitchen', true],
    ['fewer, mixed', draft(3, 1), plan(1, 'remove', 'cancel_kitchen'), 'Cancel 2', true],
    ['fewer, plan for another quantity', draft(3, 1), plan(2, 'remove'), 'Change', false],
    ['note only', draft(2, 2, { note: 'no onion ' }), plan(2), 'Save note', false],
  ])('%s', (_, d, p, label, danger) => {
    expect(submitLabel(d, p, false)).toEqual({ label, danger });
  });

  it('reads "Working…" while a commit runs', () => {
    expect(submitLabel(draft(2, 3), null, true).label).toBe('Working…');
  });

  it('the body carries extra only for more units and the note only when it changed', () => {
    expect(changeBody(draft(2, 3, { extra: 'send' }))).toEqual({ quantity: 3, extra: 'send', seen: history(2).stages });
    expect(changeBody(draft(2, 1, { extra: 'send', note: ' less oil ', lineNote: 'x' }))).toEqual({
      quantity: 1,
      note: 'less oil',
      seen: history(2).stages,
    });
  });
});

describe('with a cancel waiting for the kitchen', () => {
  // Butter Naan ×3 being prepared, the kitchen asked to cancel 1: 2 stay.
  const asked = (status: string): LineHistory => ({ ...history(3, { preparing: 3 }), requests: [{ id: 'c1', status, quantity: 1, reason: 'r' }] });
  const d = (wanted: number, status = 'pending', more: Partial<ChangeDraft> = {}) => draft(3, wanted, { history: asked(status), ...more });

  it.each([
    ['what stays is no change', d(2), null, false, 'Update'],
    ['one less asks about one more unit', d(1), plan(2, 'ask_kitchen'), { quantity: 2, seen: asked('pending').stages }, 'Ask the kitchen'],
    ['a plan made for the whole is not this one', d(1), plan(1, 'ask_kitchen'), { quantity: 2, seen: asked('pending').stages }, 'Change'],
    ['one more is added beside the units asked about', d(3, 'pending', { extra: 'send' }), plan(4), { quantity: 4, extra: 'send', seen: asked('pending').stages }, 'Add 1 & send'],
    ['an answered request counts nothing', d(2, 'rejected'), plan(2, 'ask_kitchen'), { quantity: 2, seen: asked('rejected').stages }, 'Ask the kitchen'],
  ])('%s', (_, draft, p, body, label) => {
    expect(isChange(draft) ? changeBody(draft) : false).toEqual(body);
    expect(submitLabel(draft, p, false).label).toBe(label);
  });
});

describe('plan sentences', () => {
  it('are joined as the tooltip, with "it"/"them" by quantity', () => {
    const p: ChangePlan = {
      wanted: 0,
      steps: [
        { action: 'remove', quantity: 1, stage: 'held' },
        { action: 'cancel_kitchen', quantity: 2, stage: 'sent', ticketNumber: 12 },
        { action: 'ask_kitchen', quantity: 1, stage: 'preparing' },
        { action: 'write_off', quantity: 2, stage: 'ready' },
        { action: 'write_off', quantity: 1, stage: 'served' },
      ],
    };
    expect(planTooltip(p)).toBe(
      'Take 1 off — on hold, the kitchen never had it. ' +
        'Cancel 2 sent on KOT 12 — the kitchen has not started them; the kitchen is told. ' +
        'Ask the kitchen to cancel 1 — it is being prepared. It stays on the order and the bill until the kitchen answers. ' +
        'Write off 2 — already ready. It is recorded as cancelled after it was ready, not as never made. ' +
        'Write off 1 — already served. It is recorded as cancelled after it was served, not as never made.',
    );
  });
});

describe('where the dish stands', () => {
  it('lists only the parts that apply', () => {
    expect(standRows(history(5, { sent: 1, preparing: 1, ready: 1, held: 2 }))).toEqual([
      ['Total Ordered', 5],
      ['Sent to Kitchen', 3],
      ['On Hold', 2],
    ]);
    expect(standRows(history(0, {}, 2))).toEqual([
      ['Total Ordered', 0],
      ['Sent to Kitchen', 0],
      ['On Hold', 0],
      ['Cancelled', 2],
    ]);
    expect(startedText(history(3, { preparing: 1, served: 2 }))).toBe('Being prepared 1 · Served 2');
    expect(startedText(history(3, { sent: 3 }))).toBe('');
  });

  it('a dish whose lines are all cancelled uses the picked line', () => {
    const picked = line({ groupId: 'g', status: 'cancelled' });
    const o = order({ items: [picked, line({ groupId: 'g', status: 'cancelled' })] });
    expect(dishGroup(o, picked).dishLine).toBe(picked);
  });

  it('holding takes the waiting lines, then the latest sent first; asked-to-cancel lines are left out', () => {
    const w = line({ id: 'w', groupId: 'g' });
    const s1 = line({ id: 's1', groupId: 'g', status: 'sent' });
    const s2 = line({ id: 's2', groupId: 'g', status: 'sent' });
    const asked = line({ id: 's3', groupId: 'g', status: 'sent', pendingCancel: 1 });
    const h = line({ id: 'h', groupId: 'g', held: true });
    const g = dishGroup(order({ items: [s1, w, s2, asked, h] }), w);
    expect(g.holdable.map((l) => l.id)).toEqual(['w', 's2', 's1']);
    expect(g.held.map((l) => l.id)).toEqual(['h']);
    expect(g.dishLine.id).toBe('s1');
  });
});

describe('send or hold pick', () => {
  it.each([
    ['hold 3 waiting units', 'hold', [line({ quantity: 3 })], 2],
    ['hold with a sent line among them', 'hold', [line({ quantity: 2 }), line({ status: 'sent' })], 1],
    ['hold 1 unit: at once', 'hold', [line()], null],
    ['send starts at all units', 'send', [line({ quantity: 2 }), line({ quantity: 2 })], 4],
  ] as const)('%s', (_, action, lines, start) => {
    expect(pickStart(action, [...lines])).toBe(start);
  });
});
