import { CircleAlert } from 'lucide-react';
import { overAskText } from './qrClaims';
import './staleQr.css';

/** A QR that asked more than was due: what to give back once the bank shows it. */
export function OverAskAlert({ asked, due }: { asked: number; due: number }) {
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{overAskText(asked, due)}</strong>
      </p>
    </div>
  );
}
