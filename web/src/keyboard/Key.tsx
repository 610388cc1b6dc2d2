import type { ReactNode } from 'react';

export interface KeyProps {
  label: string;
  onPress: () => void;
  /** Width in grid columns. */
  span: number;
  className?: string;
  pressed?: boolean;
  title?: string;
  children: ReactNode;
}

/** One key: a button out of the Tab order that acts on click (the panel keeps the field focused). */
export function Key({ label, onPress, span, className, pressed, title, children }: KeyProps) {
  return (
    <button
      type="button"
      tabIndex={-1}
      className={`vkb__key${className ? ` ${className}` : ''}${pressed ? ' vkb__key--latched' : ''}`}
      aria-label={label}
      aria-pressed={pressed}
      title={title}
      style={{ gridColumn: `span ${span}` }}
      onClick={onPress}
    >
      {children}
    </button>
  );
}

export function Gap({ span }: { span: number }) {
  return <span className="vkb__gap" aria-hidden="true" style={{ gridColumn: `span ${span}` }} />;
}

/** Grid columns of a key `units` wide on a grid of four columns per unit. */
export const span = (units: number) => Math.round(4 * units);
