/**
 * A QR code that the main PC or a payment gateway sent as SVG markup. It is
 * drawn as an image from a data address: an image never runs scripts or
 * event handlers inside the markup and loads nothing else, so outside markup
 * cannot act on the page.
 */
export function qrSource(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

export function QrImage({ svg, label, className = 'qr-image' }: { svg: string; label: string; className?: string }) {
  return <img className={className} src={qrSource(svg)} alt={label} role="img" draggable={false} />;
}
