import { useCallback, useEffect, useRef, useState } from 'react';

export const POLL_INTERVAL_MS = 15_000;

export interface Poll<T> {
  /** Null while inactive or before the first answer. */
  value: T | null;
  reload: () => void;
  /** Puts a value that a write answered in place; loads under way are dropped. */
  replace: (value: T) => void;
}

/**
 * The background poll of the screens: while `active`, a first load from a
 * zero-delay timer, then one every 15 s; `reload` loads at once (a screen
 * calls it on its change notices). A failed load changes nothing; an answer
 * is used only when it belongs to the newest load. Leaving or going inactive
 * stops both timers.
 */
export function usePoll<T>(active: boolean, load: () => Promise<T>): Poll<T> {
  const [value, setValue] = useState<T | null>(null);
  const latest = useRef(0);
  const loadRef = useRef(load);
  const activeRef = useRef(active);
  useEffect(() => {
    loadRef.current = load;
    activeRef.current = active;
  });

  const reload = useCallback(() => {
    if (!activeRef.current) return;
    const mine = ++latest.current;
    loadRef.current().then(
      (answer) => {
        if (mine === latest.current && activeRef.current) setValue(answer);
      },
      () => undefined,
    );
  }, []);

  const replace = useCallback((next: T) => {
    latest.current += 1;
    setValue(next);
  }, []);

  useEffect(() => {
    if (!active) return;
    const first = setTimeout(reload, 0);
    const every = setInterval(reload, POLL_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
      // Answers still under way belong to the time before.
      latest.current += 1;
    };
  }, [active, reload]);

  return { value: active ? value : null, reload, replace };
}
