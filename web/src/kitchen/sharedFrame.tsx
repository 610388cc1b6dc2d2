// Stand-in for the Cashier Control frame's full-screen pieces until they land;
// the kitchen imports them only through this file.
import { Maximize, Minimize } from 'lucide-react';
import { useCallback, useState } from 'react';
import { setFullScreen } from '../ui/window';

export function useFullScreen() {
  const [full, setFull] = useState(false);
  const enter = useCallback(() => {
    setFull(true);
    void setFullScreen(true);
  }, []);
  const leave = useCallback(() => {
    setFull(false);
    void setFullScreen(false);
  }, []);
  return { full, enter, leave };
}

export function FullScreenButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="icon-button" aria-label="Full screen" title="Full screen (Esc to go back)" onClick={onClick}>
      <Maximize size={20} aria-hidden="true" />
    </button>
  );
}

export function BackToNormalButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="office__unfull" aria-label="Back to normal view" title="Back to normal view (Esc)" onClick={onClick}>
      <Minimize size={22} aria-hidden="true" />
    </button>
  );
}
