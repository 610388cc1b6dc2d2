import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { Menu } from '../api/contract/menu';
import { useEvents, type ServerEvent } from '../api/events';
import { loadMenu } from './api';

export interface MenuState {
  /** Null until the first answer. */
  menu: Menu | null;
  /** The last load's failure; cleared by the next success. */
  error: string | null;
  reload: () => void;
  /** Puts a menu that a write answered in place; loads still under way are dropped. */
  replace: (menu: Menu) => void;
}

/**
 * The menu of the main PC: loaded at mount and on `reload`. Each load and
 * each replacement takes a number; a load's answer is used only while no
 * later load started and no later menu was put in place, so an older menu
 * never overwrites a newer one.
 */
export function useMenu(): MenuState {
  const [menu, setMenu] = useState<Menu | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const gone = useRef(false);

  const reload = useCallback(() => {
    const mine = ++latest.current;
    loadMenu().then(
      (answer) => {
        if (gone.current || mine !== latest.current) return;
        setMenu(answer);
        setError(null);
      },
      (failure) => {
        if (!gone.current && mine === latest.current) setError(errorText(failure));
      },
    );
  }, []);

  const replace = useCallback((next: Menu) => {
    latest.current += 1;
    setMenu(next);
    setError(null);
  }, []);

  useEffect(() => {
    gone.current = false;
    reload();
    return () => {
      gone.current = true;
    };
  }, [reload]);

  return { menu, error, reload, replace };
}

/** The change notices after which a screen loads the menu again. */
export const reloadsMenu = (event: ServerEvent) => event.kind === 'menu.changed' || event.kind === 'resync';

/** `useMenu` that also follows the event socket's "menu.changed" and "resync". */
export function useLiveMenu(): MenuState {
  const state = useMenu();
  const { reload } = state;
  useEvents((event) => {
    if (reloadsMenu(event)) reload();
  });
  return state;
}
