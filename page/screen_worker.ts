// A screen's session in a worker: the core computes there and reads picked
// files into its memory there, so that no press holds up the page's thread.
// The requests are served as on the page (screen_requests.ts); the page's
// side is openWorkerPort in screen_port.ts.
import createCorvanaCore, { type CorvanaCore } from 'corvana-core';
import { serveRequest, type ScreenReply, type ScreenRequest, type ScreenServer } from './screen_requests';

// The worker's global scope, as far as it is used here (the page's type
// declarations are the window's).
const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ScreenRequest<unknown>>) => void) | null;
  postMessage(reply: ScreenReply): void;
};

// Loads the module, opens the session with `open` and serves the page's
// requests. A module that cannot be loaded is the page's to report: it then
// takes its next road.
export function serveInWorker<Action>(open: (core: CorvanaCore) => ScreenServer<Action>): void {
  const start = async () => {
    const server = open(await createCorvanaCore());
    scope.onmessage = ({ data }) =>
      void serveRequest(server, data as ScreenRequest<Action>, (reply) => scope.postMessage(reply));
    scope.postMessage({ ready: server.session.snapshot() });
  };
  start().catch((error: unknown) => scope.postMessage({ unavailable: String(error) }));
}
