// Cashier Control loads the Modern layout lazily from here.
export { ModernLayout } from './modern/ModernLayout';
