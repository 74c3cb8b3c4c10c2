// The core's WebAssembly module as the page sees it (built by `make wasm`;
// Vite and tsconfig resolve the name corvana-core to it): only what the page
// uses.
import type { OpinionSession } from './opinions/opinion_session';
import type { UpdatePanelSession } from './update/update_panel_session';
import type { WorkbenchSession } from './workbench/workbench_session';

export interface CorvanaCore {
  WorkbenchSession: new (compare: (a: string, b: string) => number) => WorkbenchSession;
  OpinionSession: new () => OpinionSession;
  UpdatePanelSession: new () => UpdatePanelSession;
}

export default function createCorvanaCore(): Promise<CorvanaCore>;
