import { Logo, Wordmark } from '../ui/Logo';

export function Splash({ text = 'Connecting to the local server…' }: { text?: string }) {
  return (
    <div className="splash" role="status">
      <Logo size={120} tile />
      <Wordmark />
      <div className="spinner" aria-hidden="true" />
      <p>{text}</p>
    </div>
  );
}
