// Loads the core's WebAssembly module once and opens the sessions on it: the
// workbench's, which lives as long as the page (the core orders model names
// with the browser's zh-CN collation), in a worker of its own where the page
// can have one (workbench/workbench_worker.ts) and on the page's thread
// otherwise; the update panel's, likewise for the page's life; and a new
// open-feedback session each time that screen is entered.
import createCorvanaCore from 'corvana-core';
import emptyWorkbench from './fixtures/daily_empty.json';
import type { PageUpdate } from './generated/workbench_messages';
import type { OpinionSession } from './opinions/opinion_session';
import type { UpdatePanelSession } from './update/update_panel_session';
import { openingPort, sessionPort, type WorkbenchPort } from './workbench/workbench_port';
import { openWorkerPort, type RequestWorker } from './workbench/workbench_worker_port';

// The screen a workbench session starts with, generated from the core (a
// test holds it to the core's): the workbench is drawn from it while its
// worker opens the session.
const WORKBENCH_START = emptyWorkbench as PageUpdate;

export interface CoreSessions {
  readonly workbench: WorkbenchPort;
  readonly updatePanel: UpdatePanelSession;
  openOpinions(): OpinionSession;
}

function startWorkbenchWorker(): RequestWorker {
  return new Worker(new URL('./workbench/workbench_worker.ts', import.meta.url), { type: 'module', name: 'workbench' });
}

// `afterPaint` resolves once the browser has shown the latest snapshot (a
// load on the page's thread waits for it before the core reads the file).
export async function openCoreSessions(afterPaint: () => Promise<void>): Promise<CoreSessions> {
  const core = await createCorvanaCore();
  // The worker starts once the page has shown the workbench: started together
  // with the page's own module, it slowed that on two cores by about 200 ms.
  const inWorker = afterPaint().then(() => openWorkerPort(typeof Worker === 'function' ? startWorkbenchWorker : null));
  const onPage = () => sessionPort(new core.WorkbenchSession(new Intl.Collator('zh-CN').compare), afterPaint);
  return {
    workbench: openingPort(WORKBENCH_START, inWorker.then((port) => port ?? onPage())),
    updatePanel: new core.UpdatePanelSession(),
    openOpinions: () => new core.OpinionSession(),
  };
}
