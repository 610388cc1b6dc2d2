/**
 * The station's record of what it still owes, as this page holds it: read
 * from the relay once, then kept here and written through entry by entry, in
 * the order of the changes. A write that fails stays due and goes again with
 * the next flush; what the page holds meanwhile is what its screens say, and
 * what the disk held at the relay's last answer (`notedEntries`) is kept
 * apart, so that nothing is let go before the disk has let it go too. Until
 * the record has been read (and again whenever it cannot be), `owedReadable`
 * is false: what is owed is not known then.
 */
import { useEffect, useSyncExternalStore } from 'react';
import { makeSignal } from '../ui/signal';
import { ApiError, errorText } from '../api/client';
import { kestaOwed, removeOwedEntry, saveOwedEntry, type OwedRecordView } from '../api/kesta';
import { isOwedEntry, type OwedEntry } from './entries';

/** The most entries the relay keeps in the record. */
export const OWED_LIMIT = 200;

let entries: readonly OwedEntry[] = [];
/** The entries as this PC's disk held them at the relay's last answer. */
let noted: readonly OwedEntry[] = [];
/** How many entries the disk held at the relay's last answer, those of no kind this page knows included. */
let notedCount = 0;
let loaded: Promise<void> | null = null;
let readable = false;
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
  return readRecord();
}

/**
 * Reads the record from this PC again, whatever the last read found: a
 * record spoiled or mended under a page that is up is known within one
 * read. A read already on its way is the one answered.
 */
export function readOwedAgain(): Promise<void> {
  return reading ?? readRecord();
}

let reading: Promise<void> | null = null;

function readRecord(): Promise<void> {
  const read = chain.then(() => kestaOwed());
  chain = read.catch(() => undefined);
  const done = read.then(
    (view) => {
      let next = note(view);
      for (const [id, entry] of unsaved) {
        next = next.filter((e) => e.id !== id);
        if (entry) next.push(entry);
      }
      // The same entries read again are not a change for the screens.
      if (!readable || JSON.stringify(next) !== JSON.stringify(entries)) entries = next;
      readable = true;
      readFailure = null;
      changed();
    },
    (failure) => {
      unreadable(failure);
      changed();
    },
  );
  reading = done;
  loaded = done;
  void done.finally(() => {
    if (reading === done) reading = null;
  });
  return done;
}

/** What the relay answered the disk holds. */
function note(view: OwedRecordView): OwedEntry[] {
  const all = Array.isArray(view?.entries) ? view.entries : [];
  const kept = all.filter(isOwedEntry);
  noted = kept;
  notedCount = all.length;
  return kept;
}

/** Nothing said about the record can be trusted until it is read again. */
function unreadable(failure: unknown) {
  readable = false;
  readFailure = errorText(failure);
  loaded = null;
}

/** The relay found owed.json there but could not read it. */
const isUnreadable = (failure: unknown) => failure instanceof ApiError && failure.code === 'KESTA_ERROR' && failure.status === 500;

export const owedEntries = (): readonly OwedEntry[] => entries;
/** How many more entries the disk had room for at the relay's last answer. */
export const owedRoom = (): number => OWED_LIMIT - notedCount;
export const owedEntry = (id: string): OwedEntry | null => entries.find((e) => e.id === id) ?? null;
export const notedEntries = (): readonly OwedEntry[] => noted;

/**
 * Whether the disk holds this payment's refusal: only then is it said as
 * final (the page may know it first, while the record cannot note it).
 */
export const refusalNoted = (id: string): boolean => noted.some((e) => e.id === id && e.kind === 'payment' && e.state === 'refused');

/** The disk's entries that this page changed and could not write yet: the disk still holds them as they were. */
export const staleOnDisk = (): OwedEntry[] => noted.filter((e) => unsaved.has(e.id));

/** Whether the record was read and can be read still: only then is what it holds known. */
export const owedReadable = (): boolean => readable;
/** Why the record could not be read, if the last try failed. */
export const owedUnreadable = (): string | null => readFailure;

/** Why the record could not be read or written, if it could not. */
export const owedTrouble = (): string | null => readFailure ?? saveFailure;

function write(id: string, entry: OwedEntry | null): Promise<void> {
  unsaved.set(id, entry);
  const step = chain.then(async () => {
    try {
      note(entry ? await saveOwedEntry(entry) : await removeOwedEntry(id));
    } catch (failure) {
      if (isUnreadable(failure)) unreadable(failure);
      else saveFailure = errorText(failure);
      changed();
      throw failure;
    }
    if (unsaved.get(id) === entry) unsaved.delete(id);
    if (unsaved.size === 0) saveFailure = null;
    changed();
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
    try {
      note(await saveOwedEntry(entry));
    } catch (failure) {
      if (isUnreadable(failure)) {
        unreadable(failure);
        changed();
      }
      throw failure;
    }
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

/** `staleOnDisk`, redrawn with every change of the record. */
export function useStaleOnDisk(): OwedEntry[] {
  useSyncExternalStore(signal.subscribe, signal.version, signal.version);
  return staleOnDisk();
}

/** Whether the record is read, or why it cannot be; reads it when no read has been tried yet. */
export function useOwedReadable(): { readable: boolean; why: string | null } {
  const readableNow = useSyncExternalStore(signal.subscribe, owedReadable, owedReadable);
  const why = useSyncExternalStore(signal.subscribe, owedUnreadable, owedUnreadable);
  useEffect(() => {
    if (!owedReadable()) void loadOwed();
  }, []);
  return { readable: readableNow, why };
}

/** For tests: forget what this page holds. */
export function resetOwedForTests(): void {
  entries = [];
  noted = [];
  notedCount = 0;
  loaded = null;
  reading = null;
  readable = false;
  readFailure = null;
  saveFailure = null;
  unsaved.clear();
  chain = Promise.resolve();
  changed();
}
