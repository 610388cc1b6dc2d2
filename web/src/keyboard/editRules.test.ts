import { describe, expect, it } from 'vitest';
import { caretAfterMove, deleteBefore, insertInto, keyCode, selectedText, typedCharacter, type FieldText } from './editRules';

/** "ab|c" is a caret after b; "a[bc]d" a selection of bc. */
function field(marked: string, maxLength?: number): FieldText {
  const caret = marked.indexOf('|');
  if (caret >= 0) return { value: marked.replace('|', ''), start: caret, end: caret, maxLength };
  const start = marked.indexOf('[');
  const end = marked.indexOf(']') - 1;
  return { value: marked.replace('[', '').replace(']', ''), start, end, maxLength };
}

describe('insertInto', () => {
  it.each([
    ['at the caret', '12|34', 'x', undefined, { value: '12x34', caret: 3 }],
    ['at the end', 'ab|', 'cd', undefined, { value: 'abcd', caret: 4 }],
    ['in place of a selection', 'a[bc]d', 'X', undefined, { value: 'aXd', caret: 2 }],
    ['four digits into a field of 4 holding 3: only the first', '123|', '4567', 4, { value: '1234', caret: 4 }],
    ['a selection frees its room', '[12]34', '5678', 4, { value: '5634', caret: 2 }],
    ['no maximum (-1, as the browser reports)', '|', 'hello', -1, { value: 'hello', caret: 5 }],
    ['a line break', 'a|b', '\n', undefined, { value: 'a\nb', caret: 2 }],
  ])('%s', (_name, marked, text, max, expected) => {
    expect(insertInto(field(marked, max), text)).toEqual(expected);
  });

  it.each([
    ['a full field takes nothing', '1234|', '5', 4],
    ['an empty text', 'ab|', '', undefined],
    ['no room for half of a surrogate pair', '12|', '😀', 3],
  ])('%s', (_name, marked, text, max) => {
    expect(insertInto(field(marked, max), text)).toBeNull();
  });

  it('holds a selection given backwards or beyond the text within it', () => {
    expect(insertInto({ value: 'abcd', start: 3, end: 1 }, 'X')).toEqual({ value: 'aXd', caret: 2 });
    expect(insertInto({ value: 'ab', start: 9, end: 9 }, 'c')).toEqual({ value: 'abc', caret: 3 });
  });
});

describe('deleteBefore', () => {
  it.each([
    ['the character before the caret', 'ab|c', { value: 'ac', caret: 1 }],
    ['a selection, caret at its start', 'a[bc]d', { value: 'ad', caret: 1 }],
    ['a whole surrogate pair', 'a😀|', { value: 'a', caret: 1 }],
    ['the last character of a line', 'a\n|', { value: 'a', caret: 1 }],
  ])('%s', (_name, marked, expected) => {
    expect(deleteBefore(field(marked))).toEqual(expected);
  });

  it('does nothing at the start of the text or in an empty field', () => {
    expect(deleteBefore(field('|abc'))).toBeNull();
    expect(deleteBefore(field('|'))).toBeNull();
  });
});

describe('caretAfterMove', () => {
  it.each([
    ['left', 'ab|c', -1, 1],
    ['right', 'ab|c', 1, 3],
    ['left held at the start', '|abc', -1, 0],
    ['right held at the end', 'abc|', 1, 3],
    ['a selection collapses to its start going left', 'a[bc]d', -1, 1],
    ['a selection collapses to its end going right', 'a[bc]d', 1, 3],
    ['over a surrogate pair', 'a|😀b', 1, 3],
  ] as const)('%s', (_name, marked, direction, caret) => {
    expect(caretAfterMove(field(marked), direction)).toBe(caret);
  });
});

describe('typedCharacter', () => {
  it.each([
    // base, upper, shift, caps, typed
    ['a', undefined, false, false, 'a'],
    ['a', undefined, true, false, 'A'],
    ['a', undefined, false, true, 'A'],
    ['a', undefined, true, true, 'a'],
    ['1', '!', true, false, '!'],
    ['1', '!', false, true, '1'],
    ['1', '!', true, true, '!'],
    ['₹', undefined, true, false, '₹'],
    ['.', undefined, false, true, '.'],
  ])('%s/%s shift=%s caps=%s types %s', (base, upper, shift, caps, typed) => {
    expect(typedCharacter(base, upper, shift, caps)).toBe(typed);
  });
});

describe('keyCode and selectedText', () => {
  it.each([
    ['s', 'KeyS'],
    ['S', 'KeyS'],
    ['7', 'Digit7'],
    [' ', 'Space'],
    ['Escape', 'Escape'],
    ['F5', 'F5'],
    [';', ';'],
  ])('%j has the code %s', (key, code) => {
    expect(keyCode(key)).toBe(code);
  });

  it('reads the selected text, empty without a selection', () => {
    expect(selectedText(field('a[bc]d'))).toBe('bc');
    expect(selectedText(field('ab|cd'))).toBe('');
  });
});
