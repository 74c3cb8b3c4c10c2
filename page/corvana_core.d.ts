// The core's WebAssembly module as the page sees it (built by `make wasm`;
// Vite and tsconfig resolve the name corvana-core to it): only what the page
// uses.
import type { WorkbenchSession } from './workbench_session';

export interface CorvanaCore {
  WorkbenchSession: new (compare: (a: string, b: string) => number) => WorkbenchSession;
}

export default function createCorvanaCore(): Promise<CorvanaCore>;
