import './styles/tokens.css';
import './styles/base.css';
import './styles/touch.css';
import './styles/dialog.css';
import './styles/widgets.css';
import './styles/print.css';
import { startDisplayProfile } from './display/profile';
import { installErrorListeners } from './ui/errors';
import { blockCtrlWheelZoom, installPageBehaviours } from './ui/pageBehaviours';

/** What every page does before its first screen is drawn. */
export function installPageStart(): void {
  blockCtrlWheelZoom();
  startDisplayProfile();
  installPageBehaviours();
  installErrorListeners();
}
