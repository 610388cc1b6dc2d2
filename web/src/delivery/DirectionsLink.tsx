import { MapPin } from 'lucide-react';

/** Only a web address opens as a link: any other scheme from outside stays text. */
export function isWebUrl(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:';
  } catch {
    return false;
  }
}

/** The map directions to a delivery address, in a new window without the referrer. */
export function DirectionsLink({ url }: { url: string }) {
  if (!isWebUrl(url)) {
    return (
      <span className="directions directions--text">
        <MapPin size={14} aria-hidden="true" /> Directions: {url}
      </span>
    );
  }
  return (
    <a className="directions" href={url} target="_blank" rel="noopener noreferrer">
      <MapPin size={14} aria-hidden="true" /> Directions
    </a>
  );
}
