// Loads the core's WebAssembly build into Node, for the tests and the
// benchmark. The generated loader cannot fetch a file path under Node, so it
// is handed the module's bytes directly; and the glue, written for CommonJS
// under Node, looks for `require` and `__dirname`, which an ES module lacks.
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export function coreFiles(wasmDir) {
  return {
    glue: path.join(wasmDir, 'corvana_core.mjs'),
    binary: path.join(wasmDir, 'corvana_core.wasm'),
  };
}

export function coreIsBuilt(wasmDir) {
  if (!wasmDir) return false;
  const { glue, binary } = coreFiles(wasmDir);
  return existsSync(glue) && existsSync(binary);
}

export async function loadCore(wasmDir) {
  const { glue, binary } = coreFiles(wasmDir);
  globalThis.require ??= createRequire(import.meta.url);
  globalThis.__dirname ??= path.dirname(glue);
  const { default: createCorvanaCore } = await import(pathToFileURL(glue).href);
  return createCorvanaCore({ wasmBinary: readFileSync(binary) });
}

// The module for a `node --test` file, or why its tests are skipped: without
// the build they are skipped (ctest reports that on the text "corvana_core.mjs
// is not built"); under CI its absence is a failing test.
export async function coreForTests(wasmDir, test) {
  if (coreIsBuilt(wasmDir)) return { core: await loadCore(wasmDir), skip: false };
  if (process.env.CI) {
    test('the WebAssembly build is present', () => {
      throw new Error(`the WebAssembly build is missing from ${wasmDir}; run make wasm first`);
    });
    return { core: null, skip: 'no WebAssembly build' };
  }
  return { core: null, skip: `corvana_core.mjs is not built in ${wasmDir}` };
}
