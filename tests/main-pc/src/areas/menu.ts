import type { Menu, MenuItem } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { notFound, type Api } from '../rules.ts';
import { hueOf, imageSvg } from './images.ts';

export function findItem(r: Restaurant, id: string): MenuItem {
  return r.menu.items.find((i) => i.id === id) ?? notFound('This menu item does not exist.');
}

/** The menu as the screens read it, photos, and the kitchen's stock switch. */
export function menuArea(api: Api): void {
  api.get('/api/v1/menu', {}, (ctx): Menu => ctx.r.menu);

  api.get('/api/v1/menu/images/:imageId/:size', { access: 'device' }, (ctx) => {
    const item = ctx.r.menu.items.find((i) => i.imageId === ctx.params.imageId);
    if (!item || !['thumb', 'main'].includes(ctx.params.size)) notFound('There is no such photo.');
    return imageSvg(item!.name.slice(0, 1), hueOf(item!.name));
  });

  api.post('/api/v1/menu/items/:id/availability', { permission: ['kitchen.update', 'menu.manage'] }, (ctx): Menu => {
    const item = findItem(ctx.r, ctx.params.id);
    const isAvailable = ctx.body.bool('isAvailable', !item.isAvailable);
    if (typeof ctx.body.raw.isAvailable !== 'boolean') ctx.body.invalid('isAvailable', 'Must be true or false.');
    ctx.body.done();
    if (item.isAvailable !== isAvailable) {
      item.isAvailable = isAvailable;
      ctx.changed('menu.changed', item.id);
    }
    return ctx.r.menu;
  });
}
