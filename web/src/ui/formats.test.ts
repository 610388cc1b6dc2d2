import { describe, expect, it } from 'vitest';
import { formatMoney, minorToPlain, parseMoney, percentFromBp } from './money';
import { csvCell, csvText } from './csv';
import { commaList, commaListHas, toggleCommaList } from './lists';

describe('formatMoney', () => {
  it.each([
    [0, '₹0.00'],
    [5, '₹0.05'],
    [123456, '₹1,234.56'],
    [12345678901, '₹12,34,56,789.01'],
    [-2550, '-₹25.50'],
  ])('%d minor units read %s', (minor, text) => {
    expect(formatMoney(minor)).toBe(text);
  });

  it('falls back to fixed decimals when the platform cannot format the currency', () => {
    expect(formatMoney(1234, { code: 'not a code', decimals: 2, locale: 'en-IN' })).toBe('12.34');
  });
});

describe('parseMoney', () => {
  it.each<[string, number | null]>([
    ['1,234.5', 123450],
    ['₹ 1,00,000', 10000000],
    ['12.34', 1234],
    ['0.5', 50],
    ['7', 700],
    ['12.345', null],
    ['', null],
    ['-5', null],
    ['+5', null],
    ['1.', null],
    ['.5', null],
    ['1e3', null],
    ['abc', null],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
  ])('%j gives %j', (text, minor) => {
    expect(parseMoney(text)).toBe(minor);
  });
});

describe('small formats', () => {
  it('writes plain amounts and percentages', () => {
    expect(minorToPlain(12345)).toBe('123.45');
    expect(minorToPlain(5)).toBe('0.05');
    expect(percentFromBp(1250)).toBe('12.5%');
    expect(percentFromBp(1800)).toBe('18%');
    expect(percentFromBp(333)).toBe('3.33%');
  });
});

describe('csvCell', () => {
  it.each<[unknown, string]>([
    [null, ''],
    [undefined, ''],
    [-5, '-5'],
    [1.5, '1.5'],
    [true, 'Yes'],
    [false, 'No'],
    ['plain', 'plain'],
    ['-5', "'-5"],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+1', "'+1"],
    ['@cmd', "'@cmd"],
    ['\tx', "'\tx"],
    ['\rx', `"'\rx"`],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=a,b', `"'=a,b"`],
  ])('%j gives %j', (value, text) => {
    expect(csvCell(value as never)).toBe(text);
  });
});

describe('csvText', () => {
  it('ends every row, the header included, with CR LF', () => {
    expect(csvText(['Item', 'Qty'], [])).toBe('Item,Qty\r\n');
    expect(csvText(['Item', 'Qty'], [['Tea, masala', 2], ['=x', null]])).toBe(
      'Item,Qty\r\n"Tea, masala",2\r\n\'=x,\r\n',
    );
  });
});

describe('comma lists', () => {
  it('splits, trims and drops empty pieces', () => {
    expect(commaList(' a, ,b ,, c ')).toEqual(['a', 'b', 'c']);
    expect(commaListHas('Less spicy, No onion', ' no ONION ')).toBe(true);
    expect(commaListHas('Less spicy', 'spicy')).toBe(false);
  });

  it.each([
    ['Less spicy, No onion', 'no onion', 'Less spicy'],
    ['Less spicy, No onion', 'LESS SPICY', 'No onion'],
    ['Less spicy', ' Extra cheese ', 'Less spicy, Extra cheese'],
    ['', 'Extra cheese', 'Extra cheese'],
    ['a, a, b', 'A', 'a, b'],
    ['Less spicy', '   ', 'Less spicy'],
  ])('toggle %j with %j gives %j', (text, entry, result) => {
    expect(toggleCommaList(text, entry)).toBe(result);
  });

  it('leaves the text as it was when adding would pass 200 characters', () => {
    const long = 'x'.repeat(195);
    expect(toggleCommaList(long, 'abcd')).toBe(long);
    expect(toggleCommaList('x'.repeat(190), 'abcd')).toBe('x'.repeat(190) + ', abcd');
  });
});
