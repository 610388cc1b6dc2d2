/** A page-wide "something changed" that screens redraw on: the stores outside React tell their readers through it. */
import { useSyncExternalStore } from 'react';

export interface Signal {
  /** Tells every reader. */
  changed: () => void;
  subscribe: (listener: () => void) => () => void;
  /** Rises with every change. */
  version: () => number;
}

export function makeSignal(): Signal {
  const listeners = new Set<() => void>();
  let version = 0;
  return {
    changed() {
      version += 1;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    version: () => version,
  };
}

/** Redraws the caller on every change of the signal; answers its version. */
export function useSignal(signal: Signal): number {
  return useSyncExternalStore(signal.subscribe, signal.version, signal.version);
}
