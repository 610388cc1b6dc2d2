export function commaList(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export function commaListHas(text: string, entry: string): boolean {
  const wanted = entry.trim().toLowerCase();
  return commaList(text).some((piece) => piece.toLowerCase() === wanted);
}

/** Adds or removes one entry of a comma list (an item's note), at most 200 characters. */
export function toggleCommaList(text: string, entry: string): string {
  const wanted = entry.trim();
  if (wanted === '') return text;
  const pieces = commaList(text);
  const index = pieces.findIndex((piece) => piece.toLowerCase() === wanted.toLowerCase());
  if (index >= 0) pieces.splice(index, 1);
  else pieces.push(wanted);
  const result = pieces.join(', ');
  return result.length > 200 ? text : result;
}

export function activeCustomizations<T extends { itemId?: string | null; isActive?: boolean }>(
  menu: { customizations?: T[] | null },
  itemId: string,
): T[] {
  return (menu.customizations ?? []).filter((c) => c.isActive === true && c.itemId === itemId);
}

export function floorKind(floor: { kind?: string | null }): string {
  return floor.kind || 'dine_in';
}
