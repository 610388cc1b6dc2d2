/**
 * The model's time. Real time unless a test sets it; a set clock can stand
 * still (every reading the same) or run on from the set moment.
 */
export class Clock {
  private base: number | null = null;
  private setAt = 0;
  private frozen = false;

  now(): number {
    if (this.base === null) return Date.now();
    return this.frozen ? this.base : this.base + (Date.now() - this.setAt);
  }

  iso(ms = this.now()): string {
    return new Date(ms).toISOString();
  }

  set(at: number, frozen: boolean): void {
    this.base = at;
    this.setAt = Date.now();
    this.frozen = frozen;
  }

  advance(ms: number): void {
    this.set(this.now() + ms, this.frozen);
  }

  real(): void {
    this.base = null;
    this.frozen = false;
  }

  view() {
    return { now: this.iso(), set: this.base !== null, frozen: this.frozen };
  }
}
