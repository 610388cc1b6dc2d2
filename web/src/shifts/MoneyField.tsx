import { Field } from '../ui/Field';

/** A required amount field: decimal keypad, "0.00" placeholder; the caller reads it with parseMoney. */
export function MoneyField({
  id,
  label,
  value,
  onChange,
  error,
  hint,
  autoFocus,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (text: string) => void;
  error?: string | null;
  hint?: string;
  autoFocus?: boolean;
}) {
  return (
    <Field id={id} label={label} required hint={hint} error={error}>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        placeholder="0.00"
        required
        autoFocus={autoFocus}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        aria-invalid={error ? true : undefined}
      />
    </Field>
  );
}
