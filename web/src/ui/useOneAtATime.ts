import { useCallback, useEffect, useRef } from 'react';

/**
 * Runs `step` one at a time: a call while it runs makes it run once more
 * afterwards (with what is current then), never alongside. The step is told
 * whether its caller is still mounted.
 */
export function useOneAtATime(step: (alive: () => boolean) => Promise<void>): () => Promise<void> {
  const stepRef = useRef(step);
  useEffect(() => {
    stepRef.current = step;
  });
  const running = useRef(false);
  const again = useRef(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const run = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        await stepRef.current(() => alive.current);
      } while (again.current && alive.current);
    } finally {
      running.current = false;
    }
  }, []);
  return run;
}
