/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page is served on the development origin that the relay allows
// (loopback port 1420); the port must never drift, so strictPort.
const devServer = { host: '127.0.0.1', port: 1420, strictPort: true };

export default defineConfig({
  plugins: [react()],
  server: devServer,
  preview: devServer,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testSetup.ts'],
    restoreMocks: true,
  },
});
