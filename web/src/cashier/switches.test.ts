import { describe, expect, it } from 'vitest';
import type { ShopStatus } from '../api/contract/shop';
import { orderSwitchStates } from './switches';

const shop = (fields: Partial<ShopStatus> = {}, orderTypes = ['delivery', 'pickup'], enabled = true): ShopStatus => ({
  settings: { enabled, profile: { orderTypes } },
  ...fields,
});
const everyone = (_permission: string) => true;
const only = (permission: string) => (p: string) => p === permission;
const brief = (status: ShopStatus | null, can = everyone) =>
  orderSwitchStates(status, can).map((s) => `${s.kind}:${s.offered ? '' : 'unoffered,'}${s.on ? 'ON' : 'OFF'}`);

describe('order switches', () => {
  it.each([
    ['nothing before a status', null, everyone, []],
    ['nothing while the app is off', shop({}, ['delivery'], false), everyone, []],
    ['nothing without a switch permission', shop(), only('online_orders.view'), []],
    ['only the permitted switch', shop(), only('online_orders.switch_takeaway'), ['pickup:ON']],
    ['offers follow orderTypes when absent', shop({}, ['delivery']), everyone, ['delivery:ON', 'pickup:unoffered,OFF']],
    ['offers win over orderTypes', shop({ offers: { delivery: false, pickup: true } }), everyone, ['delivery:unoffered,OFF', 'pickup:ON']],
    ['availability off', shop({ availability: { delivery: false, pickup: true } }), everyone, ['delivery:OFF', 'pickup:ON']],
    ['unoffered is off even when available', shop({ offers: { delivery: true, pickup: false }, availability: { delivery: true, pickup: true } }), everyone, ['delivery:ON', 'pickup:unoffered,OFF']],
  ])('%s', (_, status, can, expected) => {
    expect(brief(status, can)).toEqual(expected);
  });

  it('words the tooltips, with the schedule note only for a scheduled kind', () => {
    const states = orderSwitchStates(
      shop({ offers: { delivery: true, pickup: false }, availability: { delivery: false, pickup: true }, autoSchedule: { delivery: { enabled: true } } }),
      everyone,
    );
    expect(states.map((s) => s.tooltip)).toEqual([
      'Delivery is OFF: customers cannot order it. Click to switch it on. It also switches by itself at the times set in QR Ordering; what you press stays until the next start or end time.',
      'Takeaway is not offered (Settings → Food Delivery App)',
    ]);
    expect(orderSwitchStates(shop(), everyone)[0].tooltip).toBe(
      'Delivery is ON: customers can order it in the Tavolen Food Delivery App. Click to switch it off.',
    );
  });
});
