import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { BAD_ANSWER_MESSAGE, errorText } from '../api/client';
import type { ShiftCurrent } from '../api/contract/shifts';
import { useSession } from '../api/session';
import { loadCurrentShift } from './api';

export interface ShiftState {
  /** The last current-shift answer; null when not loaded, not allowed or failed. */
  current: ShiftCurrent | null;
  /** Why the last load failed; null otherwise. */
  error: string | null;
  refresh: () => void;
}

const NONE: ShiftState = { current: null, error: null, refresh: () => undefined };

export const ShiftContext = createContext<ShiftState>(NONE);

export const useShift = () => useContext(ShiftContext);

/**
 * Loads the signed-in user's open shift once, and again on `refresh`. Only a
 * user who settles bills has one; a failed load leaves it null. An answer
 * that comes after a newer load started, or after the provider left, is dropped.
 */
export function ShiftProvider({ children }: { children: ReactNode }) {
  const { can } = useSession();
  const allowed = can('bills.settle');
  const [current, setCurrent] = useState<ShiftCurrent | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const latest = useRef(0);

  useEffect(() => {
    if (!allowed) return;
    const mine = ++latest.current;
    loadCurrentShift().then(
      (answer) => {
        if (mine !== latest.current) return;
        const valid = typeof answer === 'object' && 'shift' in answer;
        setCurrent(valid ? answer : null);
        setError(valid ? null : BAD_ANSWER_MESSAGE);
      },
      (failure) => {
        if (mine !== latest.current) return;
        setCurrent(null);
        setError(errorText(failure));
      },
    );
    return () => {
      latest.current += 1;
    };
  }, [allowed, round]);

  const refresh = useCallback(() => setRound((n) => n + 1), []);
  const value = useMemo(() => ({ current: allowed ? current : null, error: allowed ? error : null, refresh }), [allowed, current, error, refresh]);
  return <ShiftContext.Provider value={value}>{children}</ShiftContext.Provider>;
}
