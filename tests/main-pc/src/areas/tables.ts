import type { Floor } from '../../../../web/src/api/contract/index.ts';
import { floorsView } from '../model/tables.ts';
import type { Api } from '../rules.ts';

/** Floors and tables with their live state (the order on each, the next booking). */
export function tablesArea(api: Api): void {
  api.get('/api/v1/floors', {}, (ctx): Floor[] => {
    const kind = ctx.query.get('kind');
    if (kind === 'all') return floorsView(ctx.r, ['dine_in', 'takeaway', 'delivery']);
    if (kind === 'takeaway' || kind === 'delivery') return floorsView(ctx.r, [kind]);
    return floorsView(ctx.r, ['dine_in']);
  });
}
