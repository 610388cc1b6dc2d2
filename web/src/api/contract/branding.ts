import type { IsoDateTime } from './common';

/** GET /api/v1/branding; the logo itself is GET /api/v1/branding/logo/{main|thumb}. */
export interface Branding {
  logoUpdatedAt: IsoDateTime | null;
  dashboardUpdatedAt: IsoDateTime | null;
}
