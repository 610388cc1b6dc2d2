const NAMES: Record<string, string> = { veg: 'Veg', non_veg: 'Non-veg', egg: 'Egg' };

export function FoodDot({ type }: { type: string }) {
  return <span className={`food-dot food-dot--${type}`} role="img" aria-label={NAMES[type] ?? type} />;
}
