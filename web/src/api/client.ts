import { API_BASE } from './constants';

export type FieldErrors = Record<string, string>;

/** The only error `apiRequest` raises. `status` 0 means no answer came. */
export class ApiError extends Error {
  readonly status: number;
  readonly code: string;
  readonly fields: FieldErrors;

  constructor(status: number, code: string, message: string, fields: FieldErrors = {}) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.code = code;
    this.fields = fields;
  }
}

export const NETWORK_MESSAGE = 'Cannot reach the local server. Is ovo-server running?';

let currentToken: string | null = null;
let unauthenticatedHandler: ((message?: string) => void) | null = null;

export function setSessionToken(token: string | null | undefined): void {
  currentToken = token ?? null;
}

export function sessionToken(): string | null {
  return currentToken;
}

export function setUnauthenticatedHandler(handler: ((message?: string) => void) | null | undefined): void {
  unauthenticatedHandler = handler ?? null;
}

export interface ErrorEnvelope {
  error: { code: string; message: string; fields?: FieldErrors };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isErrorEnvelope(value: unknown): value is ErrorEnvelope {
  if (!isObject(value) || !isObject(value.error)) return false;
  return typeof value.error.code === 'string' && typeof value.error.message === 'string';
}

/** The text every screen shows for a failure. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (isObject(error) && typeof error.message === 'string') return error.message;
  return String(error);
}

function envelopeFields(value: unknown): FieldErrors {
  if (!isObject(value)) return {};
  const fields: FieldErrors = {};
  for (const [name, message] of Object.entries(value)) {
    if (typeof message === 'string') fields[name] = message;
  }
  return fields;
}

export async function apiRequest<T = unknown>(method: string, path: string, body?: unknown): Promise<T | undefined> {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const token = currentToken;
  if (token) headers.Authorization = `Bearer ${token}`;

  let response: Response;
  let text: string;
  try {
    response = await fetch(API_BASE + path, {
      method,
      headers,
      cache: 'no-store',
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    text = await response.text();
  } catch {
    throw new ApiError(0, 'NETWORK', NETWORK_MESSAGE);
  }

  let value: unknown = undefined;
  if (text !== '') {
    try {
      value = JSON.parse(text);
    } catch {
      value = undefined;
    }
  }

  if (response.status < 200 || response.status > 299) {
    const error = isErrorEnvelope(value)
      ? new ApiError(response.status, value.error.code, value.error.message, envelopeFields(value.error.fields))
      : new ApiError(response.status, 'HTTP_ERROR', `Server responded with HTTP ${response.status}`);
    // Only the session that sent it is ended: a late answer to one signed out since is not the next one's.
    if (response.status === 401 && error.code === 'UNAUTHENTICATED' && token && token === currentToken && unauthenticatedHandler) {
      unauthenticatedHandler(error.message);
    }
    throw error;
  }
  return value as T | undefined;
}

export const apiGet = <T = unknown>(path: string) => apiRequest<T>('GET', path);
export const apiPost = <T = unknown>(path: string, body: unknown) => apiRequest<T>('POST', path, body);
export const apiPut = <T = unknown>(path: string, body: unknown) => apiRequest<T>('PUT', path, body);
export const apiPatch = <T = unknown>(path: string, body: unknown) => apiRequest<T>('PATCH', path, body);
export const apiDelete = <T = unknown>(path: string) => apiRequest<T>('DELETE', path);

export const BAD_ANSWER_MESSAGE = 'The server sent an empty or unreadable answer. Try again.';

/**
 * For callers that need an object: a success without a JSON object body is a
 * failure with a readable message rather than a crash further down.
 */
export function requireObject<T extends object>(value: unknown): T {
  if (!isObject(value)) throw new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE);
  return value as T;
}

/** As `requireObject`, for callers that need a list. */
export function requireList<T>(value: unknown): T[] {
  if (!Array.isArray(value)) throw new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE);
  return value as T[];
}

export async function apiObject<T extends object>(method: string, path: string, body?: unknown): Promise<T> {
  return requireObject<T>(await apiRequest(method, path, body));
}

export async function apiList<T>(path: string): Promise<T[]> {
  return requireList<T>(await apiRequest('GET', path));
}

/** One path segment from an id or typed text, safe to put into a request path. */
export function pathPart(value: string | number): string {
  return encodeURIComponent(String(value));
}
