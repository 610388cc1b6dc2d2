import type { ReactNode } from 'react';
import { API_BASE, APP_VERSION, PRODUCT_WORD } from '../api/constants';
import './start.css';

/** The frame of every start-up page: product header and one step panel. */
export function WizardFrame({ children, wide = false }: { children: ReactNode; wide?: boolean }) {
  return (
    <div className="wizard">
      <div className="wizard__waves" aria-hidden="true" />
      <header className="wizard__header">
        <span className="wizard__product">{PRODUCT_WORD}</span>
        <span className="wizard__version">v{APP_VERSION}</span>
      </header>
      <main className="wizard__body">
        <section className={wide ? 'wizard__panel wizard__panel--wide' : 'wizard__panel'}>{children}</section>
      </main>
    </div>
  );
}

export function ServerNotRunning({ reason }: { reason: string }) {
  return (
    <WizardFrame>
      <h1>The local server is not running</h1>
      <p>
        {PRODUCT_WORD} could not reach its server at <code>{API_BASE}</code> ({reason}). Retrying automatically.
      </p>
    </WizardFrame>
  );
}
