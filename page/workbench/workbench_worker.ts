// The workbench's session in a worker: the core computes figures, reports and
// tables here, and reads picked files into its memory here, so that no press
// holds up the page's thread; the page renders the updates and performs the
// effects (workbench_worker_port.ts).
import createCorvanaCore from 'corvana-core';
import { serveRequest, type WorkbenchReply, type WorkbenchRequest } from './workbench_requests';

// The worker's global scope, as far as it is used here (the page's type
// declarations are the window's).
const scope = self as unknown as {
  onmessage: ((event: MessageEvent<WorkbenchRequest>) => void) | null;
  postMessage(reply: WorkbenchReply): void;
};

async function open(): Promise<void> {
  const core = await createCorvanaCore();
  // The core orders model names with the browser's zh-CN collation, as on the page.
  const session = new core.WorkbenchSession(new Intl.Collator('zh-CN').compare);
  scope.onmessage = ({ data }) => void serveRequest(session, data, (reply) => scope.postMessage(reply));
  scope.postMessage({ ready: session.snapshot() });
}

// A module that cannot be loaded is the page's to report: it then tries the
// session on its own thread, and says so when that fails too.
open().catch((error: unknown) => scope.postMessage({ unavailable: String(error) }));
