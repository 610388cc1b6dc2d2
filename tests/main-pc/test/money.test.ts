import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { allocate, billTotals, type MoneyLine, type MoneyOptions } from '../src/model/money.ts';

const food = (amountMinor: number, taxRateBp = 500, serviceChargeBp = 500): MoneyLine => ({ amountMinor, taxRateBp, serviceChargeBp });
const plain: MoneyOptions = { discount: null, serviceCharge: false, pricesIncludeTax: false, roundToRupee: true };

describe('bill arithmetic', () => {
  it('adds discount, service charge, GST and rounding in minor units', () => {
    // [name, lines, options, subtotal, discount, service, cgst+sgst per rate, round off, total]
    const cases: [string, MoneyLine[], Partial<MoneyOptions>, number, number, number, [number, number, number][], number, number][] = [
      ['GST only, rounded up', [food(28000), food(18000)], {}, 46000, 0, 0, [[500, 1150, 1150]], 0, 48300],
      ['rounding down at under half a rupee', [food(9990)], {}, 9990, 0, 0, [[500, 250, 250]], 10, 10500],
      ['half a rupee rounds up', [food(10904)], {}, 10904, 0, 0, [[500, 273, 273]], 50, 11500],
      [
        '10 % off, service on the discounted food, GST on both',
        [food(56000), food(24000, 500, 0)],
        { discount: { kind: 'percent', bp: 1000 }, serviceCharge: true },
        80000, 8000, 2520, [[500, 1863, 1863]], -46, 78200,
      ],
      [
        'a fixed discount spread over two GST rates',
        [food(30000, 500), food(10000, 1800, 0)],
        { discount: { kind: 'amount', minor: 10000 } },
        40000, 10000, 0, [[500, 563, 563], [1800, 675, 675]], 24, 32500,
      ],
      ['a discount above the subtotal takes it to zero', [food(5000)], { discount: { kind: 'amount', minor: 9000 } }, 5000, 5000, 0, [[500, 0, 0]], 0, 0],
      [
        'prices that include GST: the tax is shown, not added',
        [food(10500)],
        { pricesIncludeTax: true },
        10500, 0, 0, [[500, 250, 250]], 0, 10500,
      ],
      ['no rounding when switched off', [food(9990)], { roundToRupee: false }, 9990, 0, 0, [[500, 250, 250]], 0, 10490],
    ];
    for (const [name, lines, options, subtotal, discount, service, taxes, roundOff, total] of cases) {
      const t = billTotals(lines, { ...plain, ...options });
      assert.deepEqual(
        [t.subtotalMinor, t.discountMinor, t.serviceChargeMinor, t.taxLines.map((x) => [x.rateBp, x.cgstMinor, x.sgstMinor]), t.roundOffMinor, t.totalMinor],
        [subtotal, discount, service, taxes, roundOff, total],
        name,
      );
      const taxAdded = options.pricesIncludeTax ? 0 : t.taxMinor;
      assert.equal(t.subtotalMinor - t.discountMinor + t.serviceChargeMinor + taxAdded + t.roundOffMinor, t.totalMinor, `${name}: the parts add up`);
    }
  });

  it('spreads an amount over shares that add up exactly', () => {
    assert.deepEqual(allocate(100, [1, 1, 1]), [34, 33, 33]);
    assert.deepEqual(allocate(10000, [30000, 10000]), [7500, 2500]);
    assert.deepEqual(allocate(7, [0, 0]), [0, 0]);
  });
});
