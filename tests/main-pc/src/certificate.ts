import { execFileSync } from 'node:child_process';
import { X509Certificate } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { isIP } from 'node:net';
import { join } from 'node:path';

export interface Certificate {
  key: string;
  cert: string;
  /** SHA-256 of the leaf certificate's DER, 64 lower-case hex digits. */
  fingerprint: string;
}

export function fingerprintOf(pem: string): string {
  return new X509Certificate(pem).fingerprint256.replace(/:/g, '').toLowerCase();
}

/** Makes the self-signed certificate on first start; later starts reuse it. */
export function ensureCertificate(stateDir: string, hosts: string[]): Certificate {
  const keyPath = join(stateDir, 'key.pem');
  const certPath = join(stateDir, 'cert.pem');
  if (!existsSync(keyPath) || !existsSync(certPath)) {
    const names = new Set(['DNS:localhost', 'IP:127.0.0.1']);
    for (const host of hosts) names.add(isIP(host) ? `IP:${host}` : `DNS:${host}`);
    execFileSync(
      'openssl',
      [
        'req', '-x509', '-newkey', 'rsa:2048', '-nodes',
        '-keyout', keyPath, '-out', certPath, '-days', '3650',
        '-subj', '/CN=ovo-server (development)',
        '-addext', `subjectAltName=${[...names].join(',')}`,
      ],
      { stdio: ['ignore', 'ignore', 'pipe'] },
    );
  }
  const cert = readFileSync(certPath, 'utf8');
  return { key: readFileSync(keyPath, 'utf8'), cert, fingerprint: fingerprintOf(cert) };
}
