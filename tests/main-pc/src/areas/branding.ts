import type { Branding } from '../../../../web/src/api/contract/index.ts';
import { notFound, type Api } from '../rules.ts';
import { imageSvg } from './images.ts';

/** The restaurant's logo and branding record (loaded without the session token). */
export function brandingArea(api: Api): void {
  api.get('/api/v1/branding', { access: 'device' }, (ctx): Branding => ({ logoUpdatedAt: ctx.r.profile.logoUpdatedAt, dashboardUpdatedAt: null }));

  api.get('/api/v1/branding/logo/:size', { access: 'device' }, (ctx) => {
    if (!ctx.r.profile.logoUpdatedAt || !['main', 'thumb'].includes(ctx.params.size)) notFound('There is no logo.');
    const initials = ctx.r.profile.name.split(/\s+/).map((w) => w[0] ?? '').join('').slice(0, 2).toUpperCase();
    return imageSvg(initials, 28);
  });
}
