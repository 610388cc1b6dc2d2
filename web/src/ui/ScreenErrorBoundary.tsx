import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportScreenError } from './errors';

interface State {
  failed: boolean;
}

export class ScreenErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    const place = (info.componentStack ?? '')
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line !== '')
      .slice(0, 2)
      .join(' ');
    reportScreenError(error, place || undefined);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="screen-error" role="alert">
        <h1>Something went wrong on this screen</h1>
        <p>
          The problem was noted for support (Settings → System info → Problems found by the screens). What was saved is
          safe. Press the button to start the screens again.
        </p>
        <button type="button" onClick={() => window.location.reload()}>
          Start again
        </button>
      </div>
    );
  }
}
