/**
 * The keyboard's editing rules as pure functions of a field's text and
 * selection; editing.ts applies their results to the page.
 */

export interface FieldText {
  value: string;
  /** Selection; start may come after end, both are put in order and held within the text. */
  start: number;
  end: number;
  /** Maximum length; negative or absent means none. */
  maxLength?: number;
}

export interface Edit {
  value: string;
  caret: number;
}

const isHigh = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLow = (code: number) => code >= 0xdc00 && code <= 0xdfff;

function selection(f: FieldText): [number, number] {
  const clamp = (n: number) => Math.min(f.value.length, Math.max(0, Number.isFinite(n) ? Math.trunc(n) : f.value.length));
  const a = clamp(f.start);
  const b = clamp(f.end);
  return a <= b ? [a, b] : [b, a];
}

/** Text in place of the selection, cut to the room the maximum length leaves; null when nothing fits. */
export function insertInto(f: FieldText, text: string): Edit | null {
  const [start, end] = selection(f);
  let piece = text;
  if (f.maxLength !== undefined && f.maxLength >= 0) {
    const room = Math.max(0, f.maxLength - (f.value.length - (end - start)));
    piece = piece.slice(0, room);
    // Never keep half of a surrogate pair.
    if (piece.length > 0 && isHigh(piece.charCodeAt(piece.length - 1))) piece = piece.slice(0, -1);
  }
  if (piece === '') return null;
  return { value: f.value.slice(0, start) + piece + f.value.slice(end), caret: start + piece.length };
}

/** Backspace: the selection, else the character before the caret; null when there is nothing to delete. */
export function deleteBefore(f: FieldText): Edit | null {
  const [start, end] = selection(f);
  if (start !== end) return { value: f.value.slice(0, start) + f.value.slice(end), caret: start };
  if (start === 0) return null;
  const width = start >= 2 && isLow(f.value.charCodeAt(start - 1)) && isHigh(f.value.charCodeAt(start - 2)) ? 2 : 1;
  return { value: f.value.slice(0, start - width) + f.value.slice(start), caret: start - width };
}

/** The caret after one step left (-1) or right (+1). */
export function caretAfterMove(f: FieldText, direction: -1 | 1): number {
  const [start, end] = selection(f);
  if (start !== end) return direction < 0 ? start : end;
  if (direction < 0) {
    if (start === 0) return 0;
    return start >= 2 && isLow(f.value.charCodeAt(start - 1)) && isHigh(f.value.charCodeAt(start - 2)) ? start - 2 : start - 1;
  }
  if (start === f.value.length) return start;
  return isHigh(f.value.charCodeAt(start)) && isLow(f.value.charCodeAt(start + 1)) ? start + 2 : start + 1;
}

export function selectedText(f: FieldText): string {
  const [start, end] = selection(f);
  return f.value.slice(start, end);
}

/** What a character key types with Shift and Caps Lock as they are. */
export function typedCharacter(base: string, upper: string | undefined, shift: boolean, caps: boolean): string {
  if (upper !== undefined) return shift ? upper : base;
  if (/^[a-z]$/i.test(base)) return shift !== caps ? base.toUpperCase() : base.toLowerCase();
  return base;
}

/** The code of a key press that the keyboard sends without typing. */
export function keyCode(key: string): string {
  if (/^[a-z]$/i.test(key)) return `Key${key.toUpperCase()}`;
  if (/^[0-9]$/.test(key)) return `Digit${key}`;
  if (key === ' ') return 'Space';
  return key;
}
