import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ApiError,
  apiGet,
  apiList,
  apiObject,
  apiPost,
  apiRequest,
  errorText,
  isErrorEnvelope,
  setSessionToken,
  setUnauthenticatedHandler,
} from './client';
import { permissionFromMessage, requestApproval } from './approvals';
import { kestaPaper } from './kesta';
import { newRequestId } from './requestId';

type Answer = { status: number; body?: string };

function answer({ status, body = '' }: Answer) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(status === 204 ? null : body, { status }));
}

async function caught(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (error) {
    expect(error).toBeInstanceOf(ApiError);
    return error as ApiError;
  }
  throw new Error('expected a failure');
}

beforeEach(() => {
  setSessionToken(null);
  setUnauthenticatedHandler(null);
});
afterEach(() => vi.unstubAllGlobals());

describe('apiRequest', () => {
  it('sends JSON and the bearer token, with no-store, to the relay', async () => {
    const fetch = answer({ status: 200, body: '{"ok":true}' });
    vi.stubGlobal('fetch', fetch);
    setSessionToken('tok-1');
    await expect(apiPost('/api/v1/x', { a: 1 })).resolves.toEqual({ ok: true });
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:7421/api/v1/x', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer tok-1' },
      cache: 'no-store',
      body: '{"a":1}',
    });
  });

  it('carries no headers of its own without body and token', async () => {
    const fetch = answer({ status: 200, body: '[]' });
    vi.stubGlobal('fetch', fetch);
    await apiGet('/health');
    expect(fetch.mock.calls[0][1]).toMatchObject({ method: 'GET', headers: {}, body: undefined });
  });

  it.each<[string, Answer, unknown]>([
    ['204', { status: 204 }, undefined],
    ['empty 200', { status: 200, body: '' }, undefined],
    ['non-JSON 200', { status: 200, body: 'hello' }, undefined],
    ['JSON 201', { status: 201, body: '{"id":"7"}' }, { id: '7' }],
  ])('%s returns the parsed value or nothing', async (_name, a, value) => {
    vi.stubGlobal('fetch', answer(a));
    await expect(apiRequest('GET', '/x')).resolves.toEqual(value);
  });

  it.each<[string, Answer, Partial<ApiError>]>([
    [
      'envelope with fields',
      { status: 422, body: '{"error":{"code":"VALIDATION_FAILED","message":"Check the form.","fields":{"name":"Required"}}}' },
      { status: 422, code: 'VALIDATION_FAILED', message: 'Check the form.', fields: { name: 'Required' } },
    ],
    [
      'envelope without fields',
      { status: 409, body: '{"error":{"code":"ORDER_CHANGED","message":"The order changed."}}' },
      { status: 409, code: 'ORDER_CHANGED', message: 'The order changed.', fields: {} },
    ],
    ['HTML 500', { status: 500, body: '<html>oops</html>' }, { status: 500, code: 'HTTP_ERROR', message: 'Server responded with HTTP 500' }],
    [
      'plain text of the framework',
      { status: 415, body: 'Expected request with `Content-Type: application/json`' },
      { status: 415, code: 'HTTP_ERROR', message: 'Server responded with HTTP 415' },
    ],
    ['empty 502', { status: 502 }, { status: 502, code: 'HTTP_ERROR', message: 'Server responded with HTTP 502' }],
    [
      'other JSON',
      { status: 400, body: '{"error":"bad"}' },
      { status: 400, code: 'HTTP_ERROR', message: 'Server responded with HTTP 400' },
    ],
    [
      'envelope with a numeric code',
      { status: 400, body: '{"error":{"code":4,"message":"x"}}' },
      { status: 400, code: 'HTTP_ERROR' },
    ],
  ])('maps a failing %s', async (_name, a, expected) => {
    vi.stubGlobal('fetch', answer(a));
    const error = await caught(apiRequest('GET', '/x'));
    expect(error).toMatchObject(expected);
    expect(error.name).toBe('ApiError');
  });

  it('raises NETWORK when no answer comes', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    expect(await caught(apiGet('/x'))).toMatchObject({
      status: 0,
      code: 'NETWORK',
      message: 'Cannot reach the local server. Is ovo-server running?',
    });
  });

  const unauthenticated = { status: 401, body: '{"error":{"code":"UNAUTHENTICATED","message":"Your session has ended."}}' };

  it.each<[string, string | null, Answer, boolean]>([
    ['UNAUTHENTICATED while signed in', 'tok', unauthenticated, true],
    ['UNAUTHENTICATED during sign-in', null, unauthenticated, false],
    ['another 401 code', 'tok', { status: 401, body: '{"error":{"code":"WRONG_PIN","message":"Wrong PIN."}}' }, false],
    ['401 without envelope', 'tok', { status: 401, body: 'nope' }, false],
  ])('%s: handler called = %s', async (_name, token, a, called) => {
    vi.stubGlobal('fetch', answer(a));
    setSessionToken(token);
    const handler = vi.fn();
    setUnauthenticatedHandler(handler);
    await caught(apiGet('/x'));
    if (called) expect(handler).toHaveBeenCalledWith('Your session has ended.');
    else expect(handler).not.toHaveBeenCalled();
  });

  it('a 401 that comes after its session was signed out ends nothing', async () => {
    let release: (r: Response) => void = () => {};
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((resolve) => (release = resolve))));
    setSessionToken('old');
    const handler = vi.fn();
    setUnauthenticatedHandler(handler);
    const late = caught(apiGet('/x'));
    setSessionToken(null);
    setSessionToken('next');
    release(new Response(unauthenticated.body, { status: 401 }));
    expect(await late).toMatchObject({ status: 401, code: 'UNAUTHENTICATED' });
    expect(handler).not.toHaveBeenCalled();
  });

  it('keeps the token a request started with', async () => {
    let release: (r: Response) => void = () => {};
    const fetch = vi.fn(() => new Promise<Response>((resolve) => (release = resolve)));
    vi.stubGlobal('fetch', fetch);
    setSessionToken('tok-old');
    const pending = apiPost('/api/v1/auth/logout', {});
    setSessionToken(null);
    release(new Response(null, { status: 204 }));
    await pending;
    expect((fetch.mock.calls[0] as unknown[])[1]).toMatchObject({ headers: { Authorization: 'Bearer tok-old' } });
  });
});

describe('answers that must be objects or lists', () => {
  it.each([
    ['empty 200', ''],
    ['non-JSON 200', 'ok'],
    ['a number', '5'],
    ['null', 'null'],
  ])('%s is a clear failure, not a crash', async (_name, body) => {
    vi.stubGlobal('fetch', answer({ status: 200, body }));
    const error = await caught(apiObject('GET', '/kesta/status'));
    expect(error.code).toBe('BAD_ANSWER');
    expect(error.message).toBe('The server sent an empty or unreadable answer. Try again.');
  });

  it('accepts an object and a list', async () => {
    vi.stubGlobal('fetch', answer({ status: 200, body: '{"paired":false}' }));
    await expect(apiObject('GET', '/kesta/status')).resolves.toEqual({ paired: false });
    vi.stubGlobal('fetch', answer({ status: 200, body: '[1]' }));
    await expect(apiList('/api/v1/x')).resolves.toEqual([1]);
    vi.stubGlobal('fetch', answer({ status: 200, body: '{}' }));
    expect((await caught(apiList('/api/v1/x'))).code).toBe('BAD_ANSWER');
  });
});

describe('helpers', () => {
  it('recognises the error envelope', () => {
    expect(isErrorEnvelope({ error: { code: 'A', message: 'b' } })).toBe(true);
    expect(isErrorEnvelope({ error: { code: 'A' } })).toBe(false);
    expect(isErrorEnvelope({ error: 'A' })).toBe(false);
    expect(isErrorEnvelope(null)).toBe(false);
  });

  it('gives the text of any failure', () => {
    expect(errorText(new ApiError(409, 'X', 'Changed.'))).toBe('Changed.');
    expect(errorText({ message: 'plain object' })).toBe('plain object');
    expect(errorText('rejected text')).toBe('rejected text');
    expect(errorText(42)).toBe('42');
  });

  it.each([
    ['You need approval (orders.void_line) for this.', 'orders.void_line'],
    ['Needs (bills.discount) and (x.y)', 'bills.discount'],
    ['No permission named here.', 'fallback.perm'],
    ['Only (Capitals.Here) and (digits1) and (two words)', 'fallback.perm'],
    ['Empty () brackets', 'fallback.perm'],
  ])('permissionFromMessage(%j) is %j', (message, permission) => {
    expect(permissionFromMessage(message, 'fallback.perm')).toBe(permission);
  });

  it('requestApproval trims and sends the permission as a blank reason', async () => {
    const fetch = answer({ status: 200, body: '{"approvalToken":"ap-1"}' });
    vi.stubGlobal('fetch', fetch);
    await expect(requestApproval('bills.refund', { username: '  priya ', pin: ' 1234' }, '   ')).resolves.toBe('ap-1');
    expect(JSON.parse((fetch.mock.calls[0] as unknown as [string, RequestInit])[1].body as string)).toEqual({
      permission: 'bills.refund',
      approverUsername: 'priya',
      pin: ' 1234',
      reason: 'bills.refund',
    });
  });

  it.each(['{}', '{"approvalToken":""}', '{"approvalToken":7}', ''])('requestApproval refuses an answer %j without a token', async (body) => {
    vi.stubGlobal('fetch', answer({ status: 200, body }));
    expect((await caught(requestApproval('bills.refund', { username: 'a', pin: '1' }, 'x'))).code).toBe('BAD_ANSWER');
  });

  it('encodes a printer name into the paper query', async () => {
    const fetch = answer({ status: 200, body: '{}' });
    vi.stubGlobal('fetch', fetch);
    await kestaPaper('Front desk & bar/1?x=#');
    expect(fetch.mock.calls[0][0]).toBe('http://127.0.0.1:7421/kesta/paper?printer=Front%20desk%20%26%20bar%2F1%3Fx%3D%23');
  });

  it('makes version 4 request ids', () => {
    const a = newRequestId();
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newRequestId()).not.toBe(a);
  });
});
