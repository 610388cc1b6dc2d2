/** The guest-facing screen shown under "#customer-display"; its content grows with the checkout. */
export function CustomerDisplay() {
  return <main className="customer-display" aria-label="Customer display" />;
}
