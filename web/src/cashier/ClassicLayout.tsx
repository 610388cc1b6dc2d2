/** The lazy entry of the Classic theme's body. */
export { ClassicLayout } from './classic/ClassicLayout';
