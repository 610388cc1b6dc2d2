import { useCallback, useEffect, useState } from 'react';

export const TOAST_MS = 5000;

/** A success is green; anything that did not happen is an error, drawn and announced as one. */
export interface Toast {
  text: string;
  kind: 'ok' | 'error';
  /** A new toast with the same text still starts its own 5 s. */
  at: number;
}

export function useToast(): [Toast | null, (text: string, kind?: Toast['kind']) => void] {
  const [toast, setToast] = useState<Toast | null>(null);
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);
  const show = useCallback((text: string, kind: Toast['kind'] = 'ok') => setToast({ text, kind, at: performance.now() }), []);
  return [toast, show];
}
