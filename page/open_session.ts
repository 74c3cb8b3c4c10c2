// Loads the core's WebAssembly module once and opens the screens' ports on it
// (screen_port.ts): the workbench's, which lives as long as the page, in a
// worker of its own where the page can have one and on the page's thread
// otherwise; a new open-feedback port each time that screen is entered, the
// same way; and the update panel's, on the page's thread for the page's life.
// The core orders model names with the browser's zh-CN collation.
import createCorvanaCore from 'corvana-core';
import emptyWorkbench from './fixtures/daily_empty.json';
import emptyOpinions from './fixtures/opinions_empty.json';
import type { OpinionAction, OpinionPageUpdate } from './generated/opinion_messages';
import type { WorkbenchAction, WorkbenchPageUpdate } from './generated/workbench_messages';
import { opinionServer, type OpinionPort } from './opinions/opinion_session';
import { openScreenPort, openWorkerPort, pagePort, type RequestWorker, type Road } from './screen_port';
import type { ScreenServer } from './screen_requests';
import type { UpdatePanelPort } from './update/update_panel_session';
import { workbenchServer, type WorkbenchPort } from './workbench/workbench_session';

// The screens every session starts with, generated from the core (a test
// holds them to the core's): a screen is drawn from it while its worker opens
// the session.
const WORKBENCH_START = emptyWorkbench as WorkbenchPageUpdate;
const OPINIONS_START = emptyOpinions as OpinionPageUpdate;

export interface CorePorts {
  readonly workbench: WorkbenchPort;
  readonly updatePanel: UpdatePanelPort;
  openOpinions(): OpinionPort;
}

// The road through a worker, where the page can start one.
function workerRoad<Action, Update>(start: () => RequestWorker<Action>): Road<Action, Update> {
  return (died) => openWorkerPort(typeof Worker === 'function' ? start : null, died);
}

// The road on the page's thread: the session opened there, or null when it
// cannot be.
function pageRoad<Action, Update>(open: () => { server: ScreenServer<Action>; free: () => void }): Road<Action, Update> {
  return async (died) => {
    try {
      const { server, free } = open();
      return pagePort<Action, Update>(server, free, died);
    } catch (error) {
      console.error(`a screen's session could not be opened: ${String(error)}`);
      return null;
    }
  };
}

// `afterPaint` resolves once the browser has shown the latest screen (a load
// on the page's thread waits for it before the core parses the file).
export async function openCorePorts(afterPaint: () => Promise<void>): Promise<CorePorts> {
  const core = await createCorvanaCore();
  const collator = () => new Intl.Collator('zh-CN').compare;
  const workbenchWorker = workerRoad<WorkbenchAction, WorkbenchPageUpdate>(
    () => new Worker(new URL('./workbench/workbench_worker.ts', import.meta.url), { type: 'module', name: 'workbench' }),
  );
  const opinionWorker = workerRoad<OpinionAction, OpinionPageUpdate>(
    () => new Worker(new URL('./opinions/opinion_worker.ts', import.meta.url), { type: 'module', name: 'opinions' }),
  );
  return {
    // The worker starts once the page has shown the workbench: started
    // together with the page's own module, it slowed that on two cores by
    // about 200 ms.
    workbench: openScreenPort(WORKBENCH_START, [
      (died) => afterPaint().then(() => workbenchWorker(died)),
      pageRoad(() => ({ server: workbenchServer(new core.WorkbenchSession(collator()), afterPaint), free: () => {} })),
    ]),
    updatePanel: pagePort({ session: new core.UpdatePanelSession() }),
    openOpinions: () =>
      openScreenPort(OPINIONS_START, [
        opinionWorker,
        pageRoad(() => {
          const session = new core.OpinionSession();
          return { server: opinionServer(session, afterPaint), free: () => session.delete() };
        }),
      ]),
  };
}
