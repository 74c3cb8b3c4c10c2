// The workbench's session in a worker (screen_worker.ts): the core computes
// figures, reports and tables here, and reads picked files into its memory
// here. It orders model names with the browser's zh-CN collation, as the page
// does.
import { serveInWorker } from '../screen_worker';
import { workbenchServer } from './workbench_session';

serveInWorker((core) => workbenchServer(new core.WorkbenchSession(new Intl.Collator('zh-CN').compare)));
