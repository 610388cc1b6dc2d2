import { useEffect, useEffectEvent, useState } from 'react';
import { playOrderChime } from './chime';

export const CHIME_REPEAT_MS = 30_000;

export interface CountAlertInput {
  /** The waiting count; null while it is not known. */
  count: number | null;
  /** The pop-up may show (the data is known and the user may see it). */
  shown: boolean;
  /** A rise of the count plays the chime once. */
  chimeOnRise: boolean;
  /** The chime repeats every 30 s while the count is above 0. */
  repeat: boolean;
  chime?: () => void;
}

/**
 * The rule of the order alerts: the first known count is only remembered;
 * a later rise opens the pop-up and chimes once; while orders wait the chime
 * repeats every 30 s, starting anew when the count changes, whether the
 * pop-up is open or not.
 */
export function useCountAlert({ count, shown, chimeOnRise, repeat, chime = playOrderChime }: CountAlertInput) {
  const [memory, setMemory] = useState<{ last: number | null; rises: number }>({ last: null, rises: 0 });
  const [open, setOpen] = useState(false);
  if (count !== null && count !== memory.last) {
    const rose = memory.last !== null && count > memory.last;
    setMemory({ last: count, rises: memory.rises + (rose ? 1 : 0) });
    if (rose) setOpen(true);
  }

  const ring = useEffectEvent(() => {
    if (chimeOnRise) chime();
  });
  useEffect(() => {
    if (memory.rises > 0) ring();
  }, [memory.rises]);

  const repeatChime = useEffectEvent(() => chime());
  const repeating = repeat && (count ?? 0) > 0;
  useEffect(() => {
    if (!repeating) return;
    const timer = setInterval(repeatChime, CHIME_REPEAT_MS);
    return () => clearInterval(timer);
  }, [repeating, count]);

  return { visible: open && shown && (count ?? 0) > 0, close: () => setOpen(false) };
}
