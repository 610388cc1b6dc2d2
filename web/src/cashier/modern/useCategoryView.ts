import { useState } from 'react';

export type CategoryView = 'icons' | 'names';

export const CATEGORY_VIEW_PREFIX = 'merivopos.cashier2.categories.';

/** The user's stored category view: only "icons" gives icons; no readable storage gives names. */
export function storedCategoryView(userId: string): CategoryView {
  try {
    return localStorage.getItem(CATEGORY_VIEW_PREFIX + userId) === 'icons' ? 'icons' : 'names';
  } catch {
    return 'names';
  }
}

/** The menu's category column as names or icons, remembered per user on this PC. */
export function useCategoryView(userId: string): [CategoryView, () => void] {
  const [picked, setPicked] = useState<{ userId: string; view: CategoryView } | null>(null);
  const view = picked !== null && picked.userId === userId ? picked.view : storedCategoryView(userId);
  const toggle = () => {
    const next: CategoryView = view === 'icons' ? 'names' : 'icons';
    try {
      localStorage.setItem(CATEGORY_VIEW_PREFIX + userId, next);
    } catch {
      // The choice still holds while the layout stays.
    }
    setPicked({ userId, view: next });
  };
  return [view, toggle];
}
