import { useState } from 'react';
import { typedQuantity } from './quantity';

/** A digits-only quantity field clamped to its range; it shows the value again when left. */
export function QuantityBox({
  value,
  min,
  max,
  label,
  onChange,
  disabled = false,
}: {
  value: number;
  min: number;
  max: number;
  label: string;
  onChange: (value: number) => void;
  disabled?: boolean;
}) {
  const [typing, setTyping] = useState<string | null>(null);
  return (
    <input
      className="qty-box"
      type="text"
      inputMode="numeric"
      autoComplete="off"
      aria-label={label}
      disabled={disabled}
      value={typing ?? String(value)}
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => {
        const next = typedQuantity(e.target.value, value, min, max);
        setTyping(next.text);
        if (next.text !== '' && next.value !== value) onChange(next.value);
      }}
      onBlur={() => setTyping(null)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          e.currentTarget.blur();
        }
      }}
    />
  );
}
