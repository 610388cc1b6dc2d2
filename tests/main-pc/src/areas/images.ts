import { RawAnswer } from '../rules.ts';

const escapeXml = (text: string) => text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** A plain coloured square with a label: stands in for photos and the logo. */
export function imageSvg(label: string, hue: number): RawAnswer {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160"><rect width="160" height="160" fill="hsl(${hue} 70% 55%)"/><text x="80" y="92" font-family="sans-serif" font-size="28" text-anchor="middle" fill="#fff">${escapeXml(label)}</text></svg>`;
  return new RawAnswer('image/svg+xml', svg, { 'Cache-Control': 'max-age=3600' });
}

export const hueOf = (text: string) => [...text].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 360, 7);
