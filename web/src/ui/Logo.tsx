import { PRODUCT_WORD } from '../api/constants';

/** The product mark: a chef's hat with fork and spoon and a smile. */
export function Logo({ size = 48, tile = false }: { size?: number; tile?: boolean }) {
  const hat = tile ? '#fff' : 'currentColor';
  const cutlery = tile ? '#13235f' : '#0b1847';
  return (
    <svg width={size} height={size} viewBox="0 0 120 120" role="img" aria-label="Tavolen" className="logo">
      {tile && (
        <>
          <defs>
            <linearGradient id="merivo-tile" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor="#1b2f73" />
              <stop offset="1" stopColor="#0d1a4a" />
            </linearGradient>
          </defs>
          <rect width="120" height="120" rx="26" fill="url(#merivo-tile)" />
        </>
      )}
      <path
        d="M34 62c-9-2-14-10-12-18 2-9 11-14 20-12 3-9 11-14 20-14s17 5 20 14c9-2 18 3 20 12 2 8-3 16-12 18v14H34z"
        fill={hat}
      />
      <rect x="34" y="78" width="52" height="8" rx="3" fill={hat} />
      <path d="M52 42v20M48 42v8a4 4 0 0 0 8 0v-8" stroke={cutlery} strokeWidth="3" strokeLinecap="round" fill="none" />
      <ellipse cx="68" cy="47" rx="5" ry="7" fill={cutlery} />
      <path d="M68 54v10" stroke={cutlery} strokeWidth="3" strokeLinecap="round" />
      <path d="M40 96q20 14 40 0" stroke="#f59e0b" strokeWidth="5" strokeLinecap="round" fill="none" />
    </svg>
  );
}

/** The product word: first four letters plain, the rest emphasised. */
export function Wordmark({ className = 'wordmark' }: { className?: string }) {
  return (
    <span className={className}>
      {PRODUCT_WORD.slice(0, 4)}
      <em className="wordmark__accent">{PRODUCT_WORD.slice(4)}</em>
    </span>
  );
}
