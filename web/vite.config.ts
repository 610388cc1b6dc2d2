/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page is served on the development origin that the relay allows
// (loopback port 1420); the port must never drift, so strictPort.
const devServer = { host: '127.0.0.1', port: 1420, strictPort: true };

// The "e2e" mode also builds the browser tests' harness page, into its own
// folder, so the product build (dist/) never carries it.
export default defineConfig(({ mode }) => ({
  plugins: [react()],
  server: devServer,
  preview: devServer,
  build: {
    outDir: mode === 'e2e' ? 'dist-e2e' : 'dist',
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions:
      mode === 'e2e' ? { input: { main: 'index.html', harness: 'e2e-harness.html' } } : undefined,
  },
  test: {
    setupFiles: ['test/setup.ts'],
    restoreMocks: true,
    // Rendering a screen's first test can take seconds on a loaded machine; a hung test still fails.
    testTimeout: 30_000,
    // A page (jsdom) costs a second or two per file: rule files run without one,
    // unless the file asks for it (`@vitest-environment jsdom`).
    projects: [
      { extends: true, test: { name: 'screens', environment: 'jsdom', include: ['src/**/*.test.tsx'] } },
      { extends: true, test: { name: 'rules', environment: 'node', include: ['src/**/*.test.ts'] } },
    ],
  },
}));
