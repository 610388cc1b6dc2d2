import { describe, expect, it } from 'vitest';
import { parseRate, typedQuantity } from './quantity';

describe('quantity box', () => {
  it.each([
    ['1500', 1, 999, { text: '999', value: 999 }],
    ['12a', 1, 999, { text: '12', value: 12 }],
    ['0', 1, 999, { text: '0', value: 1 }],
    ['0', 0, 999, { text: '0', value: 0 }],
    ['abc', 1, 999, { text: '', value: 5 }],
    ['', 1, 999, { text: '', value: 5 }],
    ['7', 1, 4, { text: '4', value: 4 }],
  ])('"%s" in %i..%i', (typed, min, max, result) => {
    expect(typedQuantity(typed, 5, min, max)).toEqual(result);
  });
});

describe('typed rates', () => {
  it.each([
    ['180', 18000],
    ['1,234.5', 123450],
    ['₹ 99.50', 9950],
    ['0', null],
    ['0.00', null],
    ['1000000', 100_000_000],
    ['1000000.01', null],
    ['12.345', null],
    ['-5', null],
    ['', null],
  ])('%s', (text, minor) => expect(parseRate(text)).toBe(minor));
});
