import { API_BASE, APP_VERSION } from '../api/constants';
import { Dialog } from '../ui/Dialog';

export function SupportDialog({ onClose }: { onClose: () => void }) {
  return (
    <Dialog title="Support and server" onClose={onClose}>
      <dl className="facts">
        <dt>Software</dt>
        <dd>Tavolen by Tavolen · version {APP_VERSION}</dd>
        <dt>Server</dt>
        <dd>{API_BASE} (this PC)</dd>
      </dl>
      <p className="muted">Forgot your PIN? Ask the owner or a manager to set a new one in Staff &amp; roles.</p>
    </Dialog>
  );
}
