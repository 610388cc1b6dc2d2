import type { DevicePairAnswer, HealthAnswer } from '../../../../web/src/api/contract/index.ts';
import { fail, type Api } from '../rules.ts';
import type { Services } from '../server.ts';

export const SERVER_VERSION = '4.2.0-dev';

/** Health, pairing of stations and phones, and the interface's error reports. */
export function devicesArea(api: Api, services: Services): void {
  api.get('/health', { access: 'device' }, (): HealthAnswer => ({ status: 'ok', service: 'ovo-server', version: SERVER_VERSION }));

  api.post('/api/v1/devices/pair', { access: 'open' }, (ctx): DevicePairAnswer => {
    const entry = services.store.takeCode(ctx.body.text('code'));
    if (!entry) {
      fail(400, 'PAIRING_CODE_INVALID', 'This pairing code is wrong or has expired. Make a new one in Admin Control → Devices.');
    }
    const name = ctx.body.text('deviceName') || 'Unnamed PC';
    const device = services.store.addDevice(entry!.kind, name, ctx.body.text('platform'));
    if (entry!.kind === 'phone') return { deviceId: device.deviceId, kind: 'phone', name, deviceToken: device.token };
    return {
      kestaPc: true,
      deviceId: device.deviceId,
      kind: entry!.kind,
      name,
      restaurantName: ctx.r.profile.name,
      deviceToken: device.token,
    };
  });

  api.post('/api/v1/client-errors', {}, (ctx) => {
    services.store.clientErrors.push(ctx.body.raw);
  });
}
