import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Router } from '../src/router.ts';

describe('router', () => {
  const router = new Router<string>();
  router.add('GET', '/api/v1/orders/:id', 'order');
  router.add('PATCH', '/api/v1/orders/:id', 'patch order');
  router.add('GET', '/api/v1/orders/mergeable', 'mergeable');
  router.add('POST', '/api/v1/orders/:id/items/:itemId/send', 'send line');

  it('matches static segments before parameters and decodes parameters', () => {
    const cases: [string, string, string | null, Record<string, string>?][] = [
      ['GET', '/api/v1/orders/mergeable', 'mergeable', {}],
      ['GET', '/api/v1/orders/ord-7', 'order', { id: 'ord-7' }],
      ['PATCH', '/api/v1/orders/mergeable', 'patch order', { id: 'mergeable' }],
      ['POST', '/api/v1/orders/o%2F1/items/l%202/send', 'send line', { id: 'o/1', itemId: 'l 2' }],
      ['GET', '/api/v1/orders/ord-7/items', null],
      ['GET', '/api/v1/orders/%E0%A4', null],
    ];
    for (const [method, path, handler, params] of cases) {
      const match = router.match(method, path);
      if (handler === null) {
        assert.equal(match.kind, 'none', path);
      } else {
        assert.equal(match.kind, 'found', path);
        assert.equal(match.kind === 'found' && match.handler, handler, path);
        assert.deepEqual(match.kind === 'found' && match.params, params, path);
      }
    }
  });

  it('names the allowed methods of a path that exists under another method', () => {
    assert.deepEqual(router.match('DELETE', '/api/v1/orders/ord-7'), { kind: 'method', allowed: ['GET', 'PATCH'] });
    assert.deepEqual(router.match('DELETE', '/api/v1/orders/mergeable'), { kind: 'method', allowed: ['GET', 'PATCH'] });
  });

  it('refuses a route defined twice', () => {
    assert.throws(() => router.add('GET', '/api/v1/orders/:orderId', 'again'), /defined twice/);
  });
});
