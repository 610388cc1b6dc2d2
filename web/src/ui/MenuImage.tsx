import { useState } from 'react';
import { Utensils } from 'lucide-react';
import { API_BASE } from '../api/constants';

export function menuImageUrl(imageId: string): string {
  return `${API_BASE}/api/v1/menu/images/${encodeURIComponent(imageId)}/thumb`;
}

export function MenuImage({
  imageId,
  name,
  className = 'menu-image',
}: {
  imageId?: string | null;
  name: string;
  className?: string;
}) {
  const [failedId, setFailedId] = useState<string | null>(null);
  if (!imageId || imageId === failedId) {
    return (
      <span className={`${className} menu-image--placeholder`} role="img" aria-label={`${name} (no photo)`}>
        <Utensils size={22} aria-hidden="true" />
      </span>
    );
  }
  return (
    <img
      className={className}
      src={menuImageUrl(imageId)}
      alt={name}
      loading="lazy"
      draggable={false}
      onError={() => setFailedId(imageId)}
    />
  );
}
