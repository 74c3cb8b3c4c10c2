// Loads the core's WebAssembly module once and opens the workbench session on
// it. The core orders model names with the browser's zh-CN collation.
import createCorvanaCore from 'corvana-core';
import type { WorkbenchSession } from './workbench_session';

export async function openWorkbenchSession(): Promise<WorkbenchSession> {
  const core = await createCorvanaCore();
  return new core.WorkbenchSession(new Intl.Collator('zh-CN').compare);
}

