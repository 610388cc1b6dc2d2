import { useState } from 'react';

export type CashierThemeId = 'classic' | 'blue';

export interface CashierTheme {
  id: CashierThemeId;
  label: string;
  /** Background of the theme's swatch in choosers. */
  swatch: string;
}

export const cashierThemes: readonly CashierTheme[] = [
  { id: 'classic', label: 'Tavolen Classic', swatch: 'linear-gradient(135deg, #164e63, #0d9488 55%, #f97316)' },
  { id: 'blue', label: 'Tavolen Modern', swatch: 'linear-gradient(135deg, #0a2a63, #1f6feb 60%, #eaf3ff)' },
];

export const THEME_KEY_PREFIX = 'merivopos.cashierTheme.';

/** The user's stored theme: "blue" selects Modern, anything else (or no readable storage) Classic. */
export function storedTheme(userId: string): CashierThemeId {
  try {
    return localStorage.getItem(THEME_KEY_PREFIX + userId) === 'blue' ? 'blue' : 'classic';
  } catch {
    return 'classic';
  }
}

export function storeTheme(userId: string, theme: CashierThemeId): void {
  try {
    localStorage.setItem(THEME_KEY_PREFIX + userId, theme);
  } catch {
    // The choice still holds on screen until sign-out.
  }
}

/** The theme of a user and its setter; another user id reads that user's stored theme. */
export function useCashierTheme(userId: string): [CashierThemeId, (theme: CashierThemeId) => void] {
  const [picked, setPicked] = useState<{ userId: string; theme: CashierThemeId } | null>(null);
  const theme = picked !== null && picked.userId === userId ? picked.theme : storedTheme(userId);
  const setTheme = (next: CashierThemeId) => {
    storeTheme(userId, next);
    setPicked({ userId, theme: next });
  };
  return [theme, setTheme];
}
