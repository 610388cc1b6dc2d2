import { describe, expect, it } from 'vitest';
import { mainPrinterHint, pickPrinter, printerList, printerOptionLabel } from './printerChoice';

const p = (name: string, connection = 'other', isDefault = false) => ({ name, connection, isDefault });

describe('pickPrinter', () => {
  it.each([
    ['the wished printer when attached', [p('A'), p('Usb', 'usb'), p('B')], 'B', 'B'],
    ['a wished printer that is gone gives the first USB one', [p('A', 'network', true), p('Usb', 'usb')], 'Gone', 'Usb'],
    ['no USB printer: the default one', [p('A'), p('Def', 'network', true)], '', 'Def'],
    ['no USB, no default: the first one', [p('A', 'serial'), p('B')], 'Gone', 'A'],
    ['an empty list: none', [], 'Gone', ''],
  ])('%s', (_name, list, wished, picked) => {
    expect(pickPrinter(list, wished)).toBe(picked);
  });
});

describe('mainPrinterHint', () => {
  it.each([
    [null, 'The main PC did not say which printer it uses. It may need the latest Tavolen.'],
    [{ source: 'none', printerName: null }, 'No bill printer is chosen on the main PC yet. Ask the owner to choose one in Admin Control → Settings → Payment methods → Bill printer.'],
    [{ source: 'device', printerName: 'Till Epson' }, 'Till Epson: the owner chose this printer for this PC (Admin Control → Devices).'],
    [{ source: 'counter', printerName: 'Bar TM', counterName: 'Bar' }, 'Bar TM: the printer of the cash counter "Bar".'],
    [{ source: 'counter', printerName: 'Bar TM' }, 'Bar TM: the printer of the cash counter "".'],
    [{ source: 'settings', printerName: 'Office' }, 'Office: the bill printer the owner chose on the main PC, used by all PCs.'],
  ])('%j', (answer, hint) => {
    expect(mainPrinterHint(answer)).toBe(hint);
  });
});

it('labels a printer with its connection, none for other kinds', () => {
  expect([p('A', 'usb'), p('B', 'network'), p('C', 'serial'), p('D', 'parallel'), p('E', 'other'), p('F', 'bluetooth')].map(printerOptionLabel)).toEqual([
    'A (USB)',
    'B (network)',
    'C (serial)',
    'D (parallel)',
    'E',
    'F',
  ]);
});

it('reads only named printers from whatever the relay passed through', () => {
  expect(printerList({ name: 'x' })).toEqual([]);
  expect(printerList([null, 7, { name: '' }, { name: 'Cap', connection: 'usb', isDefault: true, port: 'usb://x' }, { name: 'Odd' }])).toEqual([
    { name: 'Cap', connection: 'usb', isDefault: true, port: 'usb://x' },
    { name: 'Odd', connection: 'other', isDefault: false },
  ]);
});
