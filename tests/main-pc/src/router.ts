/**
 * A small typed path matcher: "/api/v1/orders/:id/items/:itemId" gives a
 * handler `params.id` and `params.itemId`. Static segments win over
 * parameters at the same position, so "/orders/mergeable" is never read as
 * an order id.
 */

export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

type ParamNames<P extends string> = P extends `${string}:${infer Name}/${infer Rest}`
  ? Name | ParamNames<`/${Rest}`>
  : P extends `${string}:${infer Name}`
    ? Name
    : never;

export type PathParams<P extends string> = { [K in ParamNames<P>]: string };

interface Entry<H> {
  method: Method;
  pattern: string;
  segments: string[];
  handler: H;
}

export type Match<H> =
  | { kind: 'found'; handler: H; pattern: string; params: Record<string, string> }
  | { kind: 'method'; allowed: Method[] }
  | { kind: 'none' };

const split = (path: string) => path.split('/').filter((s) => s !== '');

/** Orders entries so that, position by position, static segments are tried first. */
function compare(a: string[], b: string[]): number {
  for (let i = 0; i < Math.min(a.length, b.length); i += 1) {
    const pa = a[i].startsWith(':');
    const pb = b[i].startsWith(':');
    if (pa !== pb) return pa ? 1 : -1;
  }
  return a.length - b.length;
}

export class Router<H> {
  private readonly entries: Entry<H>[] = [];

  add(method: Method, pattern: string, handler: H): void {
    const segments = split(pattern);
    const shape = (segs: string[]) => segs.map((s) => (s.startsWith(':') ? ':' : s)).join('/');
    if (this.entries.some((e) => e.method === method && shape(e.segments) === shape(segments))) {
      throw new Error(`route defined twice: ${method} ${pattern}`);
    }
    this.entries.push({ method, pattern, segments, handler });
    this.entries.sort((a, b) => compare(a.segments, b.segments));
  }

  private static params(segments: string[], parts: string[]): Record<string, string> | null {
    if (segments.length !== parts.length) return null;
    const params: Record<string, string> = {};
    for (let i = 0; i < segments.length; i += 1) {
      const seg = segments[i];
      if (seg.startsWith(':')) {
        let value: string;
        try {
          value = decodeURIComponent(parts[i]);
        } catch {
          return null;
        }
        params[seg.slice(1)] = value;
      } else if (seg !== parts[i]) {
        return null;
      }
    }
    return params;
  }

  match(method: string, path: string): Match<H> {
    const parts = split(path);
    const allowed: Method[] = [];
    for (const entry of this.entries) {
      const params = Router.params(entry.segments, parts);
      if (!params) continue;
      if (entry.method === method) return { kind: 'found', handler: entry.handler, pattern: entry.pattern, params };
      if (!allowed.includes(entry.method)) allowed.push(entry.method);
    }
    return allowed.length > 0 ? { kind: 'method', allowed } : { kind: 'none' };
  }

  list(): { method: Method; pattern: string }[] {
    return this.entries.map(({ method, pattern }) => ({ method, pattern }));
  }
}
