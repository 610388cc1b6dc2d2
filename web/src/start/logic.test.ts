// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { ApiError } from '../api/client';
import { codeComplete, fingerprintGroups, portNumber } from './pairing';
import { loadRememberedSignIn, REMEMBER_KEY, storeRememberedSignIn } from './remembered';
import { BAD_SIGN_IN_MESSAGE, defaultStaffId, signInAnswer, staffLabel, type StaffEntry } from './signInApi';

afterEach(() => localStorage.clear());

describe('pairing helpers', () => {
  it('shows the first half of the fingerprint in 8 upper-case groups', () => {
    expect(fingerprintGroups('3f1a9c0b7d2e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c')).toBe(
      '3F1A 9C0B 7D2E 4F5A 6B7C 8D9E 0F1A 2B3C',
    );
    expect(fingerprintGroups('')).toBe('');
  });

  it.each([
    ['', 7443],
    ['0', 7443],
    ['00', 7443],
    ['7443', 7443],
    ['8443', 8443],
  ])('port field %j probes %i', (text, port) => expect(portNumber(text)).toBe(port));

  it.each([
    ['ABCD-1234', true],
    ['ABCD1234', true],
    ['ab cd 12 34', true],
    ['ABC-1234', false],
    ['ABCDE-1234', false],
    ['', false],
  ])('code %j complete: %s', (code, complete) => expect(codeComplete(code)).toBe(complete));
});

describe('remembered sign-in', () => {
  const future = new Date(Date.now() + 86_400_000).toISOString();
  it.each([
    ['nothing stored', null],
    ['not JSON', '{oops'],
    ['an expiry that does not parse', JSON.stringify({ username: 'anita', token: 't', expiresAt: 'soon' })],
    ['an empty expiry', JSON.stringify({ username: 'anita', token: 't', expiresAt: '' })],
    ['an expiry in the past', JSON.stringify({ username: 'anita', token: 't', expiresAt: '2001-01-01T00:00:00Z' })],
    ['an empty token', JSON.stringify({ username: 'anita', token: '', expiresAt: future })],
    ['no user name', JSON.stringify({ token: 't', expiresAt: future })],
    ['a list', '[]'],
  ])('counts as none with %s', (_name, raw) => {
    if (raw !== null) localStorage.setItem(REMEMBER_KEY, raw);
    expect(loadRememberedSignIn()).toBeNull();
  });

  it('round-trips a valid value and removes it with null', () => {
    storeRememberedSignIn({ username: 'anita', token: 'r1', expiresAt: future });
    expect(loadRememberedSignIn()).toEqual({ username: 'anita', token: 'r1', expiresAt: future });
    storeRememberedSignIn(null);
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
  });
});

describe('staff list', () => {
  const entry = (id: string, extra: Partial<StaffEntry> = {}): StaffEntry => ({
    id,
    username: id,
    fullName: id.toUpperCase(),
    roleName: '',
    permissions: [],
    ...extra,
  });

  it.each<[string, StaffEntry[], string]>([
    ['the owner first', [entry('a', { isAdmin: true }), entry('b', { isOwner: true })], 'b'],
    ['else an admin', [entry('a'), entry('b', { isAdmin: true })], 'b'],
    ['else the only entry, owner or not', [entry('a')], 'a'],
    ['else nobody', [entry('a'), entry('b')], ''],
    ['nobody in an empty list', [], ''],
  ])('preselects %s', (_name, staff, id) => expect(defaultStaffId(staff)).toBe(id));

  it('labels entries with the role only when there is one', () => {
    expect(staffLabel(entry('anita', { fullName: 'Anita Rao', roleName: 'Owner' }))).toBe('anita — Anita Rao (Owner)');
    expect(staffLabel(entry('ravi', { fullName: 'Ravi Kumar' }))).toBe('ravi — Ravi Kumar');
  });
});

describe('signInAnswer', () => {
  const user = { id: 'u1', username: 'anita', fullName: 'Anita Rao', roleName: 'Owner', permissions: ['orders.create'] };
  it.each([
    ['nothing', undefined],
    ['a list', []],
    ['no token', { user }],
    ['an empty token', { token: '', user }],
    ['no user', { token: 't' }],
    ['a user without permissions', { token: 't', user: { id: 'u1', username: 'anita' } }],
  ])('refuses %s with a clear message', (_name, value) => {
    expect(() => signInAnswer(value)).toThrow(ApiError);
    expect(() => signInAnswer(value)).toThrow(BAD_SIGN_IN_MESSAGE);
  });

  it('keeps the remember token and its expiry', () => {
    expect(signInAnswer({ token: 't', user, rememberToken: 'r', rememberExpiresAt: '2030-01-01T00:00:00Z', extra: 1 })).toEqual({
      token: 't',
      user,
      rememberToken: 'r',
      rememberExpiresAt: '2030-01-01T00:00:00Z',
    });
  });
});
