// Turns the workbench's chart drawings into PNG data URIs. Where the browser
// can, a worker (chart_worker.ts) replays each drawing on an OffscreenCanvas
// and encodes it, one after the other: the page stays free, and on a machine
// of two processors one is left to the page's thread, which lays out the new
// report meanwhile. Where it cannot, or the worker fails, the page draws the
// chart on its own canvas, as it always could.
import type { Drawing } from './canvas_replay';
import type { ChartAnswer, ChartRequest } from './chart_messages';

export type ChartSurface = 'bar' | 'pie';

// How long a worker may take over one drawing before the page stops waiting
// for it and draws on its own canvas (a worker that hangs would otherwise
// keep the report it belongs to from ever appearing).
export const WORKER_ANSWER_LIMIT_MS = 10_000;

// The part of a Worker that the painter uses.
export interface ChartWorker {
  postMessage(request: ChartRequest): void;
  onmessage: ((event: MessageEvent<ChartAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

interface Waiting {
  surface: ChartSurface;
  drawing: Drawing;
  resolve: (image: string) => void;
  reject: (error: unknown) => void;
  timer: ReturnType<typeof setTimeout>;
}

export class ChartPainter {
  private worker: ChartWorker | null = null;
  // The drawings the worker has been asked for, by request id.
  private readonly waiting = new Map<number, Waiting>();
  private lastId = 0;

  // `startWorker` is null where workers cannot draw; `drawOnPage` draws on
  // the page's canvas of the surface ("" for no image); `lang` is the page's
  // language, which a worker shapes the text for as the page's canvas does.
  constructor(
    startWorker: (() => ChartWorker) | null,
    private readonly drawOnPage: (surface: ChartSurface, drawing: Drawing) => string,
    private readonly lang: string,
  ) {
    if (!startWorker) return;
    try {
      this.worker = startWorker();
    } catch {
      return; // refused (for example by the page's policy): the page draws
    }
    this.worker.onmessage = ({ data }) => {
      const waiting = this.waiting.get(data.id);
      if (!waiting) return;
      this.waiting.delete(data.id);
      clearTimeout(waiting.timer);
      if (data.image !== null) waiting.resolve(data.image);
      else this.drawWaitingOnPage(waiting);
    };
    this.worker.onerror = () => this.giveUpWorker();
  }

  // The drawing as a PNG data URI, or "" when it gives no image; rejects
  // when it cannot be drawn at all.
  draw(surface: ChartSurface, drawing: Drawing): Promise<string> {
    const worker = this.worker;
    const id = ++this.lastId;
    return new Promise((resolve, reject) => {
      if (!worker) {
        this.drawWaitingOnPage({ surface, drawing, resolve, reject });
        return;
      }
      const timer = setTimeout(() => this.giveUpWorker(), WORKER_ANSWER_LIMIT_MS);
      this.waiting.set(id, { surface, drawing, resolve, reject, timer });
      worker.postMessage({ id, drawing, lang: this.lang });
    });
  }

  private drawWaitingOnPage({ surface, drawing, resolve, reject }: Omit<Waiting, 'timer'>): void {
    try {
      resolve(this.drawOnPage(surface, drawing));
    } catch (error) {
      reject(error);
    }
  }

  // The worker could not start, failed outside a drawing or took too long:
  // the page draws what it was asked for, and everything after.
  private giveUpWorker(): void {
    const worker = this.worker;
    this.worker = null;
    worker?.terminate();
    const left = [...this.waiting.values()];
    this.waiting.clear();
    for (const waiting of left) {
      clearTimeout(waiting.timer);
      this.drawWaitingOnPage(waiting);
    }
  }
}
