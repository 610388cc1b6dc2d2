import { HttpFailure } from './http.ts';

export const fail = (status: number, code: string, message: string, fields?: Record<string, string>): never => {
  throw new HttpFailure(status, code, message, fields);
};

/** 404 NOT_FOUND: the thing asked for does not exist (an unknown route answers another code). */
export const notFound = (message: string): never => fail(404, 'NOT_FOUND', message);

export const approvalRequired = (permission: string, message = 'A manager needs to approve this'): never =>
  fail(403, 'APPROVAL_REQUIRED', `${message} (${permission}).`);
