import { HttpFailure } from './http.ts';

type Json = Record<string, unknown>;

interface NumberRule {
  min?: number;
  max?: number;
}

interface TextRule {
  max?: number;
  /** Trimmed text must not be empty. */
  required?: boolean;
}

export const VALIDATION_MESSAGE = 'Check the marked fields and try again.';

/**
 * Reads a JSON body field by field. Each reader records a message for a
 * missing or mistyped field and returns a stand-in value; `done()` then
 * answers 422 VALIDATION_FAILED with every field's message at once.
 */
export class Body {
  readonly fields: Record<string, string> = {};

  constructor(readonly raw: Json) {}

  has(name: string): boolean {
    return this.raw[name] !== undefined && this.raw[name] !== null;
  }

  invalid(name: string, message: string): void {
    this.fields[name] ??= message;
  }

  text(name: string, rule: TextRule = {}): string {
    const value = this.raw[name];
    if (value === undefined || value === null) {
      if (rule.required) this.invalid(name, 'Required.');
      return '';
    }
    if (typeof value !== 'string') {
      this.invalid(name, 'Must be text.');
      return '';
    }
    if (rule.required && value.trim() === '') this.invalid(name, 'Required.');
    if (rule.max !== undefined && value.length > rule.max) this.invalid(name, `At most ${rule.max} characters.`);
    return value;
  }

  /** Text or null: absent, null and blank text all read as null. */
  optText(name: string, rule: TextRule = {}): string | null {
    const value = this.text(name, { max: rule.max });
    return value.trim() === '' ? null : value;
  }

  int(name: string, rule: NumberRule = {}): number {
    const value = this.raw[name];
    if (value === undefined || value === null) {
      this.invalid(name, 'Required.');
      return rule.min ?? 0;
    }
    return this.checkInt(name, value, rule);
  }

  optInt(name: string, rule: NumberRule = {}): number | undefined {
    const value = this.raw[name];
    if (value === undefined || value === null) return undefined;
    return this.checkInt(name, value, rule);
  }

  private checkInt(name: string, value: unknown, rule: NumberRule): number {
    if (typeof value !== 'number' || !Number.isSafeInteger(value)) {
      this.invalid(name, 'Must be a whole number.');
      return rule.min ?? 0;
    }
    if (rule.min !== undefined && value < rule.min) this.invalid(name, `Must be at least ${rule.min}.`);
    if (rule.max !== undefined && value > rule.max) this.invalid(name, `Must be at most ${rule.max}.`);
    return value;
  }

  bool(name: string, fallback = false): boolean {
    const value = this.raw[name];
    if (value === undefined || value === null) return fallback;
    if (typeof value !== 'boolean') {
      this.invalid(name, 'Must be true or false.');
      return fallback;
    }
    return value;
  }

  /** One of the given words. */
  oneOf<T extends string>(name: string, allowed: readonly T[], fallback?: T): T {
    const value = this.raw[name];
    if ((value === undefined || value === null) && fallback !== undefined) return fallback;
    if (typeof value !== 'string' || !allowed.includes(value as T)) {
      this.invalid(name, `Must be one of ${allowed.join(', ')}.`);
      return allowed[0];
    }
    return value as T;
  }

  /** A list of objects, each read by `each` with its own Body (fields named "items.0.quantity"). */
  list<T>(name: string, each: (item: Body, index: number) => T, rule: NumberRule = {}): T[] {
    const value = this.raw[name];
    if (!Array.isArray(value)) {
      this.invalid(name, 'Must be a list.');
      return [];
    }
    if (rule.min !== undefined && value.length < rule.min) this.invalid(name, `Needs at least ${rule.min}.`);
    if (rule.max !== undefined && value.length > rule.max) this.invalid(name, `At most ${rule.max}.`);
    return value.map((entry, index) => {
      const inner = new Body(typeof entry === 'object' && entry !== null && !Array.isArray(entry) ? (entry as Json) : {});
      if (inner.raw !== entry) this.invalid(`${name}.${index}`, 'Must be an object.');
      const result = each(inner, index);
      for (const [field, message] of Object.entries(inner.fields)) this.invalid(`${name}.${index}.${field}`, message);
      return result;
    });
  }

  /** A list of texts. */
  texts(name: string): string[] {
    const value = this.raw[name];
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) {
      this.invalid(name, 'Must be a list of texts.');
      return [];
    }
    return value as string[];
  }

  /** Throws VALIDATION_FAILED when any reader found a fault. */
  done(): void {
    if (Object.keys(this.fields).length > 0) {
      throw new HttpFailure(422, 'VALIDATION_FAILED', VALIDATION_MESSAGE, { ...this.fields });
    }
  }
}
