/**
 * A new order pressed here whose outcome is not known yet: kept in the
 * station's record before it goes out and until the main PC has answered it,
 * so that after a reload or a restart the next press of a creation settles it
 * as the page that pressed it would have (sent again with its own request id).
 */
import type { CreateOrderBody } from '../api/contract/orders';
import type { Who } from './entries';

export interface CreationEntry {
  id: string;
  kind: 'creation';
  requestId: string;
  /** What was pressed, without its request id. */
  body: Omit<CreateOrderBody, 'requestId'>;
  by: Who;
  at: string;
}

export const creationEntryId = (requestId: string) => `order:${requestId}`;

export function isCreationEntry(value: unknown): value is CreationEntry {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as Partial<CreationEntry>;
  return (
    e.kind === 'creation' &&
    typeof e.id === 'string' &&
    typeof e.requestId === 'string' &&
    typeof e.by === 'object' &&
    e.by !== null &&
    typeof e.by.id === 'string' &&
    typeof e.body === 'object' &&
    e.body !== null &&
    typeof e.body.orderType === 'string'
  );
}

/** The creation a person pressed here that is still to be settled, the oldest first; null when none. */
export const keptCreationOf = (entries: readonly { kind: string }[], personId: string): CreationEntry | null =>
  (entries.find((e) => isCreationEntry(e) && e.by.id === personId) as CreationEntry | undefined) ?? null;

/** The customers a person's kept creations were pressed for, with the name and phone typed for them. */
export const keptCustomersOf = (entries: readonly { kind: string }[], personId: string): { id: string; name: string; phone: string }[] =>
  entries
    .filter((e): e is CreationEntry => isCreationEntry(e) && e.by.id === personId && typeof e.body.customerId === 'string')
    .map((e) => ({ id: e.body.customerId!, name: e.body.customerName ?? '', phone: e.body.customerPhone ?? '' }));
