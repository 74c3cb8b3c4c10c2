// Builds the page into build/page: index.html, assets/index-<hash>.js and
// .css, and the core's WebAssembly module beside them. The module's loader
// comes from the WebAssembly build (make wasm) under the name corvana-core.
// Also configures the unit tests (vitest).
/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';

const fromRoot = (path: string) => fileURLToPath(new URL(path, import.meta.url));

export default defineConfig({
  plugins: [preact({ devToolsEnabled: false, prefreshEnabled: false })],
  publicDir: false,
  resolve: { alias: { 'corvana-core': fromRoot('./build/wasm/corvana_core.mjs') } },
  build: {
    outDir: 'build/page',
    emptyOutDir: true,
    // The module and its loader stay files of their own; nothing is inlined
    // as a data URI (the page's policy loads scripts from its origin only).
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  // The workers (the workbench's session, the charts) are modules, as the
  // page starts them: the session's worker imports the core's module.
  worker: { format: 'es' },
  // Unit tests of the page's plain TypeScript (the views are proven in the
  // browser); the *.test.mjs files elsewhere are Node's own test runner's.
  test: { include: ['page/**/*.test.ts'] },
});
