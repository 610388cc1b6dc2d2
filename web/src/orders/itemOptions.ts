import type { LineRequest } from '../api/contract/orders';
import { parseRate } from './quantity';

export interface AddOn {
  id: string;
  name: string;
  priceMinor: number;
}

export interface AddOnGroup {
  id: string;
  name: string;
  minSelect: number;
  maxSelect: number;
  modifiers: AddOn[];
}

const chosenIn = (group: AddOnGroup, chosen: string[]) => group.modifiers.filter((m) => chosen.includes(m.id));

/** Tapping an add-on: unchoose it, swap within a single-choice group, or add while the group has room. */
export function toggleAddOn(chosen: string[], group: AddOnGroup, addOnId: string): string[] {
  if (chosen.includes(addOnId)) return chosen.filter((id) => id !== addOnId);
  if (group.maxSelect === 1) {
    const others = new Set(group.modifiers.map((m) => m.id));
    return [...chosen.filter((id) => !others.has(id)), addOnId];
  }
  if (chosenIn(group, chosen).length >= group.maxSelect) return chosen;
  return [...chosen, addOnId];
}

export const stillToChoose = (groups: AddOnGroup[], chosen: string[]) =>
  groups.filter((g) => chosenIn(g, chosen).length < g.minSelect);

/** Chosen add-ons in group order, then each group's own order. */
export const chosenAddOns = (groups: AddOnGroup[], chosen: string[]) => groups.flatMap((g) => chosenIn(g, chosen));

export const groupHint = (g: AddOnGroup) =>
  g.minSelect === g.maxSelect ? `choose ${g.minSelect}` : `choose ${g.minSelect}–${g.maxSelect}`;

/** Groups with those add-ons whose names hold the search text; empty groups dropped. */
export function searchAddOns(groups: AddOnGroup[], search: string): AddOnGroup[] {
  const text = search.trim().toLowerCase();
  return groups
    .map((g) => ({ ...g, modifiers: g.modifiers.filter((m) => m.name.toLowerCase().includes(text)) }))
    .filter((g) => g.modifiers.length > 0);
}

export interface PriceInputs {
  /** No price for this order: the rate must be typed. */
  askPrice: boolean;
  /** The menu's rate for the chosen size (0 under ask price). */
  menuRate: number;
  openText: string;
  editorOpen: boolean;
  ownText: string;
  addOns: AddOn[];
}

export interface PriceOutcome {
  acceptable: boolean;
  openPriceMinor: number | null;
  /** An own rate that applies: valid and not the menu's rate. */
  customPriceMinor: number | null;
  ownValid: boolean;
  unitPrice: number;
}

export function optionsPrice(p: PriceInputs): PriceOutcome {
  const open = p.askPrice ? parseRate(p.openText) : null;
  const own = p.editorOpen && !p.askPrice ? parseRate(p.ownText) : null;
  const custom = own !== null && own !== p.menuRate ? own : null;
  const rate = p.askPrice ? (open ?? 0) : (custom ?? p.menuRate);
  return {
    acceptable: !p.askPrice || open !== null,
    openPriceMinor: open,
    customPriceMinor: custom,
    ownValid: own !== null,
    unitPrice: rate + p.addOns.reduce((sum, m) => sum + m.priceMinor, 0),
  };
}

export interface AddCheck {
  hasSizes: boolean;
  sizeChosen: boolean;
  stillToChoose: number;
  price: PriceOutcome;
  askPrice: boolean;
  editorOpen: boolean;
  busy: boolean;
}

export const canAddOptions = (c: AddCheck) =>
  (!c.hasSizes || c.sizeChosen) &&
  c.stillToChoose === 0 &&
  c.price.acceptable &&
  (!c.editorOpen || c.askPrice || c.price.ownValid) &&
  !c.busy;

export function optionsLine(
  itemId: string,
  variantId: string | null,
  addOnIds: string[],
  quantity: number,
  notes: string,
  price: PriceOutcome,
): LineRequest {
  const line: LineRequest = { menuItemId: itemId, variantId, modifierIds: addOnIds, quantity, notes };
  if (price.openPriceMinor !== null) line.openPriceMinor = price.openPriceMinor;
  if (price.customPriceMinor !== null) line.customPriceMinor = price.customPriceMinor;
  return line;
}
