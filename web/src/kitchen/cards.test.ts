import { describe, expect, it } from 'vitest';
import type { KitchenStatus } from '../api/contract';
import {
  ageClass,
  buildCards,
  cancelRequestWhere,
  cardAction,
  hasNewId,
  heldToShow,
  mergeLines,
  mergeOffLines,
  metaText,
  noticeText,
  placeText,
  releaseText,
  shownCards,
  stepCounts,
} from './cards';
import { kcancel, kline, kticket } from '../../test/kitchenFixtures';
import { ticketsPath } from './kitchenApi';

const statuses = (...list: KitchenStatus[]) => list.map((status) => kline({ status }));

describe('grouping tickets into cards', () => {
  it('joins tickets of one display group in order of first appearance; ungrouped tickets stand alone', () => {
    const a = kticket({ id: 'a', displayGroup: 'g1', ticketNumber: 7, isRelease: true });
    const b = kticket({ id: 'b', displayGroup: null, ticketNumber: 8 });
    const c = kticket({ id: 'c', displayGroup: 'g1', ticketNumber: 9, isRelease: false });
    // A group value equal to another ticket's id must not swallow that ticket.
    const d = kticket({ id: 'g1', displayGroup: null, ticketNumber: 10 });
    const cards = buildCards([a, b, c, d]);
    expect(cards.map((card) => [card.id, card.numbers, card.head.id])).toEqual([
      ['g1', [7, 9], 'a'],
      ['b', [8], 'b'],
      ['g1', [10], 'g1'],
    ]);
    expect(new Set(cards.map((card) => card.key)).size).toBe(3);
    expect(cards[0].lines).toEqual([...a.lines, ...c.lines]);
    expect(cards[0].isRelease).toBe(false);
  });

  it('keeps each held and cancelled line once across the tickets of a card', () => {
    const held = kline({ id: 'h1' });
    const cancelled = kline({ id: 'x1' });
    const cards = buildCards([
      kticket({ displayGroup: 'g', heldLines: [held], cancelledLines: [cancelled] }),
      kticket({ displayGroup: 'g', heldLines: [held], cancelledLines: [cancelled, kline({ id: 'x2' })] }),
    ]);
    expect(cards[0].held.map((l) => l.id)).toEqual(['h1']);
    expect(cards[0].cancelled.map((l) => l.id)).toEqual(['x1', 'x2']);
  });
});

describe('reusing unchanged cards after a reload', () => {
  it('keeps the card object of unchanged tickets and makes a new one where anything changed', () => {
    const first = [kticket({ id: 'a' }), kticket({ id: 'b', displayGroup: 'g' }), kticket({ id: 'c', displayGroup: 'g' })];
    const before = buildCards(first);
    const moved = { ...first[2], lines: [{ ...first[2].lines[0], status: 'preparing' as const }] };
    // Fresh objects from a new answer, equal in content for "a" and "b".
    const after = buildCards(JSON.parse(JSON.stringify([first[0], first[1], moved])), before);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
    expect(after[1].lines[1].status).toBe('preparing');
  });
});

describe('merging lines', () => {
  it.each([
    ['same dish, note and section', {}, 1],
    ['notes differing only in blanks', { notes: '  less oil ' }, 1],
    ['another status', { status: 'preparing' as const }, 2],
    ['another section', { kitchenSectionId: 's-tandoor' }, 2],
    ['another variant', { variantName: 'Large' }, 2],
    ['another note', { notes: 'no onion' }, 2],
    ['add-ons in another order', { modifiers: ['Ghee', 'Cheese'] }, 2],
    ['add-ons that run together alike', { modifiers: ['Chee', 'seGhee'] }, 1],
  ])('%s', (_name, over, entries) => {
    const first = kline({ quantity: 2, notes: 'less oil', modifiers: ['Cheese', 'Ghee'] });
    const second = kline({ quantity: 3, notes: 'less oil', modifiers: ['Cheese', 'Ghee'], ...over });
    const merged = mergeLines([first, second]);
    expect(merged).toHaveLength(entries);
    if (entries === 1) {
      expect(merged[0].quantity).toBe(5);
      expect(merged[0].ids).toEqual([first.id, second.id]);
    }
  });

  it('merges held and cancelled lines whatever their status and section', () => {
    const merged = mergeOffLines([kline({ status: 'sent', kitchenSectionId: 'a' }), kline({ status: 'ready', kitchenSectionId: 'b' })]);
    expect(merged.map((l) => l.quantity)).toEqual([2]);
  });
});

describe('step counts', () => {
  it('counts merged lines of active cards per open step and served lines of every card', () => {
    const cards = buildCards([
      // Two units of one dish in one status count once.
      kticket({ lines: [kline({ status: 'sent' }), kline({ status: 'sent' }), kline({ status: 'served', itemName: 'Chai' })] }),
      kticket({ lines: [kline({ status: 'preparing' }), kline({ status: 'ready', itemName: 'Vada' })] }),
      // A done card adds to served only.
      kticket({ lines: statuses('served') }),
      // A hold notice card counts under no step.
      kticket({ lines: [], heldLines: [kline()] }),
    ]);
    expect(stepCounts(cards)).toEqual({ sent: 1, preparing: 1, ready: 1, served: 2 });
  });
});

describe('which cards show', () => {
  const cards = buildCards([
    kticket({ id: 'new', lines: statuses('sent', 'preparing') }),
    kticket({ id: 'cooking', lines: statuses('preparing', 'served') }),
    kticket({ id: 'ready', lines: statuses('ready') }),
    kticket({ id: 'done', lines: statuses('served', 'served') }),
    kticket({ id: 'hold', lines: [], heldLines: [kline()] }),
    kticket({ id: 'cancel', lines: [], cancelledLines: [kline()] }),
  ]);
  it.each<[string, boolean, KitchenStatus | null, string[]]>([
    ['default view: active cards only', false, null, ['new', 'cooking', 'ready', 'hold', 'cancel']],
    ['recall brings done cards back', true, null, ['new', 'cooking', 'ready', 'done', 'hold', 'cancel']],
    ['New order: notice cards and cards with a new line', false, 'sent', ['new', 'hold', 'cancel']],
    ['Preparing', false, 'preparing', ['new', 'cooking']],
    ['Ready', false, 'ready', ['ready']],
    ['Served shows done cards without recall', false, 'served', ['cooking', 'done']],
  ])('%s', (_name, recall, step, ids) => {
    expect(shownCards(cards, recall, step).map((c) => c.id)).toEqual(ids);
  });
});

describe('age classes', () => {
  const created = '2026-12-14T12:00:00.000Z';
  const at = (minutes: number, seconds = 0) => new Date(Date.parse(created) + minutes * 60_000 + seconds * 1000);
  it.each([
    [0, 0, 'fresh'],
    [9, 59, 'fresh'],
    [10, 0, 'warm'],
    [12, 0, 'warm'],
    [19, 59, 'warm'],
    [20, 0, 'late'],
    [95, 0, 'late'],
    // A main PC clock ahead of this PC never makes a negative age.
    [-3, 0, 'fresh'],
  ])('%i min %i s is %s', (minutes, seconds, expected) => {
    const [card] = buildCards([kticket({ createdAt: created })]);
    expect(ageClass(card, at(minutes, seconds))).toBe(expected);
  });

  it('a card whose lines are all served is done whatever its age; a notice card is never done', () => {
    const [done, notice] = buildCards([
      kticket({ createdAt: created, lines: statuses('served') }),
      kticket({ createdAt: created, lines: [], heldLines: [kline()] }),
    ]);
    expect(ageClass(done, at(45))).toBe('done');
    expect(ageClass(notice, at(45))).toBe('late');
  });
});

describe('card footer action', () => {
  it.each<[string, KitchenStatus[], string | null]>([
    ['any new line: Start', ['ready', 'sent'], 'start'],
    ['all ready or served: Served', ['ready', 'served'], 'served'],
    ['something cooking: Ready', ['preparing', 'ready'], 'ready'],
    ['all served: none', ['served'], null],
  ])('%s', (_name, list, action) => {
    expect(cardAction(buildCards([kticket({ lines: statuses(...list) })])[0])).toBe(action);
  });

  it('notice cards have no footer', () => {
    expect(cardAction(buildCards([kticket({ lines: [], cancelledLines: [kline()] })])[0])).toBeNull();
  });
});

describe('card texts', () => {
  it.each([
    ['table first', { tableName: 'T4', platformRef: 'SW-1', customerName: 'Meera' }, 'T4'],
    ['then the platform reference', { tableName: null, platformRef: 'SW-1', customerName: 'Meera' }, 'SW-1'],
    ['then the customer', { tableName: null, customerName: 'Meera' }, 'Meera'],
    ['a takeaway without names', { tableName: null, orderType: 'takeaway' as const }, 'Takeaway'],
    ['anything else without names', { tableName: null, orderType: 'dine_in' as const }, 'Delivery'],
  ])('place: %s', (_name, over, place) => {
    expect(placeText(kticket(over))).toBe(place);
  });

  it('meta line with and without guests', () => {
    expect(metaText(kticket({ orderNumber: 42, guests: 3 }))).toBe('Order #42 · 3 guests · Priya Nair');
    expect(metaText(kticket({ orderNumber: 42, guests: 0 }))).toBe('Order #42 · Priya Nair');
    expect(metaText(kticket({ orderNumber: 42, guests: null }))).toBe('Order #42 · Priya Nair');
  });

  it('notice and release notes', () => {
    const [hold, cancel, plain] = buildCards([
      kticket({ lines: [], heldLines: [kline()], cancelledLines: [kline()] }),
      kticket({ lines: [], cancelledLines: [kline()] }),
      kticket(),
    ]);
    expect([noticeText(hold), noticeText(cancel), noticeText(plain)]).toEqual([
      'Hold notice · nothing to make yet',
      'Cancel notice · nothing to make',
      null,
    ]);
    const release = (tickets: Parameters<typeof buildCards>[0]) => releaseText(buildCards(tickets)[0]);
    expect(release([kticket({ isRelease: true, batchNo: 2 })])).toBe('Additional order · released from hold · dispatch 2');
    expect(release([kticket({ isRelease: true, batchNo: 1 })])).toBe('Additional order · released from hold');
    expect(
      release([kticket({ isRelease: true, batchNo: 3, displayGroup: 'g' }), kticket({ isRelease: true, batchNo: 3, displayGroup: 'g' })]),
    ).toBe('Additional order · released from hold');
    expect(release([kticket({ isRelease: false, batchNo: 2 })])).toBeNull();
  });

  it('held box leaves out dishes already tagged on a line as on hold', () => {
    const [card] = buildCards([
      kticket({
        lines: [kline({ itemName: 'Dosa', modifiers: ['Ghee', 'Cheese'], heldQuantity: 2 })],
        heldLines: [
          kline({ itemName: 'Dosa', modifiers: ['Ghee', 'Cheese'], quantity: 2 }),
          kline({ itemName: 'Dosa', modifiers: ['Ghee'], quantity: 1 }),
        ],
      }),
    ]);
    expect(heldToShow(card).map((l) => [l.modifiers, l.quantity])).toEqual([[['Ghee'], 1]]);
  });

  it.each([
    ['preparing', 'T4', 'Table T4 · #101 · it is being prepared'],
    ['ready', 'T4', 'Table T4 · #101 · it is ready'],
    ['sent', null, 'Order · #101 · it is sent'],
  ] as const)('cancel request while %s', (kitchenStatus, tableName, text) => {
    expect(cancelRequestWhere(kcancel({ kitchenStatus, tableName }))).toBe(text);
  });
});

describe('beep baseline', () => {
  it.each([
    ['first answer never beeps', null, ['a'], false],
    ['same ids', ['a', 'b'], ['b', 'a'], false],
    ['fewer ids', ['a', 'b'], ['a'], false],
    ['one new id', ['a'], ['a', 'b'], true],
  ])('%s', (_name, before, after, beeps) => {
    expect(hasNewId(before && new Set(before), after.map((id) => ({ id })))).toBe(beeps);
  });
});

describe('tickets query', () => {
  it('puts the section first, encoded, and leaves it out for all sections', () => {
    expect(ticketsPath(null)).toBe('/api/v1/kitchen/tickets?recentMinutes=30');
    expect(ticketsPath('tandoor & grill/1')).toBe('/api/v1/kitchen/tickets?section=tandoor+%26+grill%2F1&recentMinutes=30');
  });
});
