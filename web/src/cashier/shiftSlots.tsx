// The shift context is real (the checkout needs it); the shift bar and the
// status-bar pill come with the shift screens and show nothing until then.
export { ShiftProvider } from '../shifts/ShiftContext';

export function ShiftBar() {
  return null;
}

export function ShiftPill() {
  return null;
}
