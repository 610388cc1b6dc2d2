import { createContext, useContext } from 'react';

/**
 * The time a screen draws with (elapsed times, "Today"). Screens read it
 * when they draw; tests put a fixed clock in place.
 */
export const NowContext = createContext<() => Date>(() => new Date());

export const useNow = (): Date => useContext(NowContext)();
