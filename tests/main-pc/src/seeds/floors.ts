import type { FloorKind } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { TableRecord } from '../model/tables.ts';

interface FloorSpec {
  id: string;
  name: string;
  kind: FloorKind;
  isAc: boolean;
  /** Table name prefix, count and the seats by position. */
  prefix: string;
  count: number;
  seats: (i: number) => number;
  inactive?: number[];
}

export function addFloors(r: Restaurant, givens: FloorSpec[]): void {
  for (const given of givens) {
    r.floors.push({ id: given.id, name: given.name, kind: given.kind, isAc: given.isAc });
    for (let i = 1; i <= given.count; i += 1) {
      const table: TableRecord = {
        id: `${given.id}-${i}`.replace(/^fl-/, 't-'),
        name: `${given.prefix}${i}`,
        seats: given.seats(i),
        floorId: given.id,
        isActive: !(given.inactive ?? []).includes(i),
        parentTableId: null,
      };
      r.tables.push(table);
    }
  }
}

const boxes = (): FloorSpec[] => [
  { id: 'fl-pickup', name: 'PickUp counter', kind: 'takeaway', isAc: true, prefix: 'P', count: 4, seats: () => 0 },
  { id: 'fl-delivery', name: 'Delivery shelf', kind: 'delivery', isAc: true, prefix: 'D', count: 4, seats: () => 0 },
];

/** Saffron Table: an air-conditioned hall, a non-AC garden and a family room upstairs. */
export function seedDemoFloors(r: Restaurant): void {
  addFloors(r, [
    { id: 'fl-hall', name: 'Main Hall (AC)', kind: 'dine_in', isAc: true, prefix: 'T', count: 12, seats: (i) => (i % 4 === 0 ? 6 : i % 3 === 0 ? 2 : 4), inactive: [12] },
    { id: 'fl-garden', name: 'Garden (non-AC)', kind: 'dine_in', isAc: false, prefix: 'G', count: 8, seats: (i) => (i <= 4 ? 4 : 6) },
    { id: 'fl-family', name: 'Family Room', kind: 'dine_in', isAc: true, prefix: 'F', count: 4, seats: () => 8 },
    ...boxes(),
  ]);
}

/** 60 tables on three floors, with the same boxes. */
export function seedLargeFloors(r: Restaurant): void {
  addFloors(r, [
    { id: 'fl-ground', name: 'Ground Floor (AC)', kind: 'dine_in', isAc: true, prefix: 'A', count: 20, seats: (i) => [2, 4, 4, 6][i % 4] },
    { id: 'fl-first', name: 'First Floor (AC)', kind: 'dine_in', isAc: true, prefix: 'B', count: 20, seats: (i) => [4, 4, 6, 8][i % 4] },
    { id: 'fl-terrace', name: 'Terrace (non-AC)', kind: 'dine_in', isAc: false, prefix: 'C', count: 20, seats: (i) => [2, 4][i % 2] },
    ...boxes(),
  ]);
}
