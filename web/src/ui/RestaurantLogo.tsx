import { useEffect, useState, type CSSProperties } from 'react';
import { apiGet } from '../api/client';
import { API_BASE } from '../api/constants';
import { Logo } from './Logo';

interface Branding {
  logoUpdatedAt: string | null;
  dashboardUpdatedAt: string | null;
}

let brandingPromise: Promise<Branding | null> | null = null;

function loadBranding(): Promise<Branding | null> {
  brandingPromise ??= apiGet('/api/v1/branding').then(
    (value) => {
      if (typeof value === 'object' && value !== null && 'logoUpdatedAt' in value) {
        const v = value as Record<string, unknown>;
        return {
          logoUpdatedAt: typeof v.logoUpdatedAt === 'string' ? v.logoUpdatedAt : null,
          dashboardUpdatedAt: typeof v.dashboardUpdatedAt === 'string' ? v.dashboardUpdatedAt : null,
        };
      }
      return { logoUpdatedAt: null, dashboardUpdatedAt: null };
    },
    () => null,
  );
  return brandingPromise;
}

/** Test hook: the next logo loads the branding again. */
export function resetBranding(): void {
  brandingPromise = null;
}

export function restaurantLogoUrl(logoUpdatedAt: string, size: number): string {
  const variant = size > 128 ? 'main' : 'thumb';
  return `${API_BASE}/api/v1/branding/logo/${variant}?v=${encodeURIComponent(logoUpdatedAt)}`;
}

export function RestaurantLogo({
  size = 48,
  shape = 'circle',
  className,
}: {
  size?: number;
  shape?: string;
  className?: string;
}) {
  const [updatedAt, setUpdatedAt] = useState<string | null>(null);
  const [failedAt, setFailedAt] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadBranding().then((branding) => {
      if (live) setUpdatedAt(branding?.logoUpdatedAt ?? null);
    });
    return () => {
      live = false;
    };
  }, []);

  const style = { '--logo-size': `${size}px` } as CSSProperties;
  const custom = updatedAt !== null && updatedAt !== failedAt;
  const classes = ['rlogo', custom ? `rlogo--${shape} rlogo--custom` : 'rlogo--default', className ?? '']
    .filter(Boolean)
    .join(' ');
  return (
    <span className={classes} role="img" aria-label="Restaurant logo" style={style}>
      {custom ? (
        <img src={restaurantLogoUrl(updatedAt, size)} alt="" onError={() => setFailedAt(updatedAt)} />
      ) : (
        <Logo size={size} tile />
      )}
    </span>
  );
}
