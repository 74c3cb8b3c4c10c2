// Loads the core's WebAssembly module once and opens the sessions on it: the
// workbench's, which lives as long as the page (the core orders model names
// with the browser's zh-CN collation), the update panel's, likewise, and a new
// open-feedback session each time that screen is entered.
import createCorvanaCore from 'corvana-core';
import type { OpinionSession } from './opinions/opinion_session';
import type { UpdatePanelSession } from './update/update_panel_session';
import type { WorkbenchSession } from './workbench_session';

export interface CoreSessions {
  readonly workbench: WorkbenchSession;
  readonly updatePanel: UpdatePanelSession;
  openOpinions(): OpinionSession;
}

export async function openCoreSessions(): Promise<CoreSessions> {
  const core = await createCorvanaCore();
  return {
    workbench: new core.WorkbenchSession(new Intl.Collator('zh-CN').compare),
    updatePanel: new core.UpdatePanelSession(),
    openOpinions: () => new core.OpinionSession(),
  };
}
