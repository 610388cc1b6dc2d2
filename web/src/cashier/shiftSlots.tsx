// Both layouts take the shift pieces from here.
export { ShiftProvider } from '../shifts/ShiftContext';
export { ShiftBar } from '../shifts/ShiftBar';
export { ShiftPill } from '../shifts/ShiftPill';
