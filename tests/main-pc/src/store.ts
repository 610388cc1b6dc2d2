import { randomBytes, randomInt } from 'node:crypto';
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export type PairingKind = 'cashier' | 'kitchen' | 'phone';

export interface Device {
  deviceId: string;
  token: string;
  kind: string;
  name: string;
  platform: string;
  pairedAt: string;
}

interface PairingCode {
  kind: PairingKind;
  expiresAt: number;
}

const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
export const CODE_LIFETIME_MS = 10 * 60 * 1000;

export const secret = () => randomBytes(24).toString('hex');

export function makePairingCode(): string {
  let code = '';
  for (let i = 0; i < 8; i += 1) code += CODE_ALPHABET[randomInt(CODE_ALPHABET.length)];
  return `${code.slice(0, 4)}-${code.slice(4)}`;
}

/**
 * Everything the development main PC knows. Paired devices survive a restart
 * (they live in the state folder); sessions and codes do not.
 */
export class Store {
  readonly devices = new Map<string, Device>();
  readonly codes = new Map<string, PairingCode>();
  /** Session token to staff id; the staff member is looked up in the restaurant of the moment. */
  readonly sessions = new Map<string, string>();
  readonly clientErrors: unknown[] = [];
  private readonly devicesPath: string;

  constructor(stateDir: string) {
    this.devicesPath = join(stateDir, 'devices.json');
    if (existsSync(this.devicesPath)) {
      try {
        for (const device of JSON.parse(readFileSync(this.devicesPath, 'utf8')) as Device[]) {
          this.devices.set(device.token, device);
        }
      } catch {
        // A damaged file means no paired devices.
      }
    }
  }

  addCode(kind: PairingKind, code = makePairingCode(), now = Date.now()): string {
    this.codes.set(code.toUpperCase(), { kind, expiresAt: now + CODE_LIFETIME_MS });
    return code;
  }

  /** Uses up a code; null when it is unknown or expired. */
  takeCode(code: string, now = Date.now()): PairingCode | null {
    const key = code.trim().toUpperCase();
    const entry = this.codes.get(key);
    if (!entry) return null;
    this.codes.delete(key);
    return entry.expiresAt >= now ? entry : null;
  }

  addDevice(kind: string, name: string, platform: string): Device {
    const device: Device = {
      deviceId: `dev-${randomBytes(4).toString('hex')}`,
      token: secret(),
      kind,
      name,
      platform,
      pairedAt: new Date().toISOString(),
    };
    this.devices.set(device.token, device);
    this.saveDevices();
    return device;
  }

  removeDevices(): void {
    this.devices.clear();
    this.saveDevices();
  }

  private saveDevices(): void {
    const tmp = `${this.devicesPath}.tmp`;
    writeFileSync(tmp, JSON.stringify([...this.devices.values()], null, 2), { mode: 0o600 });
    renameSync(tmp, this.devicesPath);
  }
}
