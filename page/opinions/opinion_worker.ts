// The open-feedback screen's session in a worker (screen_worker.ts), one for
// each visit of the screen: imports, runs and filters are computed here.
import { serveInWorker } from '../screen_worker';
import { opinionServer } from './opinion_session';

serveInWorker((core) => opinionServer(new core.OpinionSession()));
