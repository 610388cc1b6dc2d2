import type { Body } from './body.ts';

/**
 * A fault a test asks for on one route. It applies to the next `times`
 * requests (0: until cleared) whose method fits and whose path is the route's
 * pattern ("/api/v1/orders/:id/items") or the request's own path; with
 * `deviceId`, only to the requests of that paired device (one station of several).
 *  - `status` (+ `code`, `message`): answered in the error envelope; the handler does not run.
 *  - `delayMs`: waits before the handler runs (combines with the others).
 *  - `drop`: the connection is cut before the handler runs: no effect, no answer.
 *  - `loseAnswer`: the handler runs and its effect stays, then the connection is cut.
 */
export interface Fault {
  id: number;
  method: string | null;
  path: string;
  deviceId: string | null;
  status: number | null;
  code: string;
  message: string;
  delayMs: number;
  drop: boolean;
  loseAnswer: boolean;
  times: number;
  hits: number;
}

export class Faults {
  private list: Fault[] = [];
  private nextId = 1;

  add(body: Body): Fault {
    const status = body.optInt('status', { min: 400, max: 599 }) ?? null;
    const fault: Fault = {
      id: this.nextId++,
      method: body.optText('method')?.toUpperCase() ?? null,
      path: body.text('path', { required: true }),
      deviceId: body.optText('deviceId') ?? null,
      status,
      code: body.optText('code') ?? 'INJECTED_FAULT',
      message: body.optText('message') ?? 'The main PC failed on purpose (test fault).',
      delayMs: body.optInt('delayMs', { min: 0, max: 120_000 }) ?? 0,
      drop: body.bool('drop'),
      loseAnswer: body.bool('loseAnswer'),
      times: body.optInt('times', { min: 0 }) ?? 1,
      hits: 0,
    };
    body.done();
    this.list.push(fault);
    return fault;
  }

  /** The fault for this request, counted as used. */
  take(method: string, pattern: string, path: string, deviceId: string | null = null): Fault | null {
    const fault = this.list.find(
      (f) => (f.method === null || f.method === method) && (f.path === pattern || f.path === path) && (f.deviceId === null || f.deviceId === deviceId),
    );
    if (!fault) return null;
    fault.hits += 1;
    if (fault.times > 0 && fault.hits >= fault.times) this.list = this.list.filter((f) => f !== fault);
    return fault;
  }

  /** Takes one fault away, used or not; false when there was none with that id. */
  remove(id: number): boolean {
    const before = this.list.length;
    this.list = this.list.filter((f) => f.id !== id);
    return this.list.length < before;
  }

  clear(): void {
    this.list = [];
  }

  view(): Fault[] {
    return this.list;
  }
}
