// Performs the open-feedback screen's requests to the rewrite service: waits
// the request's delay, POSTs it with fetch and reports the outcome as the
// action the model expects (the status and body of an answer, a fault of the
// transport with the browser's own description of it, which the screen does
// not show, or a request given up after its time limit). The
// access code travels only in the request's headers: nothing here logs or
// keeps it.
import { serverUrl } from '../host_mark';
import type { RewriteAnswered, RewriteUnanswered, SendRewriteRequest } from '../generated/opinion_messages';

export type RewriteOutcome = RewriteAnswered | RewriteUnanswered;

// What the requests need from the browser (the tests give their own).
export interface RequestFacilities {
  fetch: typeof fetch;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
  // The address of a path on the call centre's server.
  urlOf(path: string): string;
}

export function browserFacilities(): RequestFacilities {
  return {
    fetch: (input, init) => fetch(input, init),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    urlOf: (path) => serverUrl(path),
  };
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// The requests of one screen session. close() aborts every request still
// waiting or under way, and no outcome is reported after it.
export class RewriteRequests {
  private readonly pending = new Set<() => void>();
  private closed = false;

  constructor(private readonly facilities: RequestFacilities = browserFacilities()) {}

  send(request: SendRewriteRequest, report: (outcome: RewriteOutcome) => void): void {
    if (this.closed) return;
    const { facilities } = this;
    const controller = new AbortController();
    let delay: unknown = null;
    let limit: unknown = null;
    let timedOut = false;
    const stop = () => {
      if (delay !== null) facilities.clearTimeout(delay);
      if (limit !== null) facilities.clearTimeout(limit);
      controller.abort();
    };
    this.pending.add(stop);
    const finish = (outcome: RewriteOutcome) => {
      if (!this.pending.delete(stop)) return;
      if (limit !== null) facilities.clearTimeout(limit);
      report(outcome);
    };

    const post = async () => {
      delay = null;
      // The limit covers the whole exchange, the answer's body included.
      limit = facilities.setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, request.timeoutMs);
      try {
        const response = await facilities.fetch(facilities.urlOf(request.path), {
          method: 'POST',
          headers: request.headers.map(({ name, value }): [string, string] => [name, value]),
          body: request.body,
          signal: controller.signal,
        });
        const body = await response.text();
        finish({ type: 'rewriteAnswered', requestId: request.requestId, status: response.status, body });
      } catch (error) {
        finish({
          type: 'rewriteUnanswered',
          requestId: request.requestId,
          description: timedOut ? '' : messageOf(error),
          timedOut,
        });
      }
    };
    delay = facilities.setTimeout(() => void post(), Math.max(0, request.delayMs));
  }

  // Gives up every request of the session; their outcomes go nowhere.
  close(): void {
    this.closed = true;
    for (const stop of this.pending) stop();
    this.pending.clear();
  }
}
