import { useEvents } from '../api/events';

/** A background source a change notice of one of `kinds` loads again. */
export interface Reloadable {
  reload: () => void;
  kinds: readonly string[];
}

/**
 * One event socket for the sources a screen element shows: each notice
 * reloads the sources that listen for its kind.
 */
export function useNotices(...sources: Reloadable[]): void {
  useEvents((event) => {
    for (const source of sources) if (source.kinds.includes(event.kind)) source.reload();
  });
}
