/**
 * The station's record of what it still owes, as this page holds it: read
 * from the relay once, then kept here and written through entry by entry, in
 * the order of the changes. A write that fails stays due and goes again with
 * the next flush; what the page holds meanwhile is the truth for its screens.
 */
import { useSyncExternalStore } from 'react';
import { makeSignal } from '../ui/signal';
import { errorText } from '../api/client';
import { kestaOwed, removeOwedEntry, saveOwedEntry } from '../api/kesta';
import { isOwedEntry, type OwedEntry } from './entries';

let entries: readonly OwedEntry[] = [];
let loaded: Promise<void> | null = null;
let readFailure: string | null = null;
/** Changes not yet on disk, by entry id: the entry to save, or null to remove. */
const unsaved = new Map<string, OwedEntry | null>();
let saveFailure: string | null = null;
let chain: Promise<unknown> = Promise.resolve();
const signal = makeSignal();
const changed = signal.changed;

/**
 * Reads the record from this PC once (again after a failed read). It queues
 * behind the writes already sent, so it sees them; changes that could not be
 * written stay on top of what it reads.
 */
export function loadOwed(): Promise<void> {
  if (loaded) return loaded;
  const read = chain.then(() => kestaOwed());
  chain = read.catch(() => undefined);
  loaded = read.then(
    (view) => {
      let next = Array.isArray(view.entries) ? view.entries.filter(isOwedEntry) : [];
      for (const [id, entry] of unsaved) {
        next = next.filter((e) => e.id !== id);
        if (entry) next.push(entry);
      }
      entries = next;
      readFailure = null;
      changed();
    },
    (failure) => {
      readFailure = errorText(failure);
      loaded = null;
      changed();
    },
  );
  return loaded;
}

export const owedEntries = (): readonly OwedEntry[] => entries;
export const owedEntry = (id: string): OwedEntry | null => entries.find((e) => e.id === id) ?? null;

/** Why the record could not be read or written, if it could not. */
export const owedTrouble = (): string | null => readFailure ?? saveFailure;

function write(id: string, entry: OwedEntry | null): Promise<void> {
  unsaved.set(id, entry);
  const step = chain.then(async () => {
    try {
      if (entry) await saveOwedEntry(entry);
      else await removeOwedEntry(id);
    } catch (failure) {
      saveFailure = errorText(failure);
      changed();
      throw failure;
    }
    if (unsaved.get(id) === entry) unsaved.delete(id);
    if (unsaved.size === 0 && saveFailure !== null) {
      saveFailure = null;
      changed();
    }
  });
  chain = step.catch(() => undefined);
  return step;
}

/** Keeps an entry (new or changed); resolves once it is on this PC's disk. */
export function putOwed(entry: OwedEntry): Promise<void> {
  const at = entries.findIndex((e) => e.id === entry.id);
  entries = at < 0 ? [...entries, entry] : entries.map((e, i) => (i === at ? entry : e));
  changed();
  return write(entry.id, entry);
}

/**
 * Keeps an entry in place of what the page holds under its id only once it
 * is on this PC's disk: until then the page shows what it had; a write that
 * fails changes nothing and is raised.
 */
export function putOwedOnDisk(entry: OwedEntry): Promise<void> {
  const step = chain.then(async () => {
    await saveOwedEntry(entry);
    // What was still due for this id is older than what the disk now holds.
    unsaved.delete(entry.id);
    const at = entries.findIndex((e) => e.id === entry.id);
    entries = at < 0 ? [...entries, entry] : entries.map((e, i) => (i === at ? entry : e));
    changed();
  });
  chain = step.catch(() => undefined);
  return step;
}

/** Ends an entry; resolves once it is gone from this PC's disk. */
export function dropOwed(id: string): Promise<void> {
  if (entries.some((e) => e.id === id)) {
    entries = entries.filter((e) => e.id !== id);
    changed();
  }
  return write(id, null);
}

/** Changes an entry that is still kept; nothing when it has ended meanwhile. */
export function updateOwed<E extends OwedEntry>(id: string, change: (entry: E) => E): Promise<void> {
  const entry = owedEntry(id) as E | null;
  return entry ? putOwed(change(entry)) : Promise.resolve();
}

/** Sends again what could not be written before. */
export function flushOwed(): void {
  for (const [id, entry] of [...unsaved]) void write(id, entry).catch(() => undefined);
}

export function useOwedEntries(): readonly OwedEntry[] {
  return useSyncExternalStore(signal.subscribe, owedEntries, owedEntries);
}

export function useOwedTrouble(): string | null {
  return useSyncExternalStore(signal.subscribe, owedTrouble, owedTrouble);
}

/** For tests: forget what this page holds. */
export function resetOwedForTests(): void {
  entries = [];
  loaded = null;
  readFailure = null;
  saveFailure = null;
  unsaved.clear();
  chain = Promise.resolve();
  changed();
}
