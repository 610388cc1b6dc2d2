import type { KitchenStatus } from '../api/contract';

export interface KitchenStep {
  status: KitchenStatus;
  number: number;
  label: string;
  lineLabel: string;
  next: KitchenStatus | null;
  colour: string;
}

export const KITCHEN_STEPS: readonly KitchenStep[] = [
  { status: 'sent', number: 1, label: 'New order', lineLabel: 'New', next: 'preparing', colour: '#1d4ed8' },
  { status: 'preparing', number: 2, label: 'Preparing', lineLabel: 'Cooking', next: 'ready', colour: '#b45309' },
  { status: 'ready', number: 3, label: 'Ready', lineLabel: 'Ready', next: 'served', colour: '#15803d' },
  { status: 'served', number: 4, label: 'Served', lineLabel: 'Served', next: null, colour: '#475569' },
];

export function stepOf(status: KitchenStatus): KitchenStep | undefined {
  return KITCHEN_STEPS.find((step) => step.status === status);
}

export function nextStatus(status: KitchenStatus): KitchenStatus | null {
  return stepOf(status)?.next ?? null;
}

/** Served tickets stay on the main PC's answer for this long. */
export const RECENT_MINUTES = 30;
export const RELOAD_PERIOD_MS = 15_000;
export const FRESH_MINUTES = 10;
export const WARM_MINUTES = 20;
