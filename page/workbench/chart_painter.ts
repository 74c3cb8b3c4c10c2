// Turns the workbench's chart drawings into PNG data URIs. Where the browser
// can, each chart surface has a worker of its own (chart_worker.ts) that
// replays the drawing on an OffscreenCanvas and encodes it: the page stays
// free, and the two charts are drawn at the same time. Where it cannot, or a
// worker fails, the page draws the chart on its own canvas, as it always could.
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
  drawing: Drawing;
  resolve: (image: string) => void;
  timer: ReturnType<typeof setTimeout>;
}

// One surface's worker and the drawings it has been asked for.
class Lane {
  private worker: ChartWorker | null = null;
  private readonly waiting = new Map<number, Waiting>();

  constructor(
    startWorker: (() => ChartWorker) | null,
    private readonly drawOnPage: (drawing: Drawing) => string,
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
      waiting.resolve(data.image ?? this.drawOnPage(waiting.drawing));
    };
    this.worker.onerror = () => this.giveUpWorker();
  }

  // The worker could not start, failed outside a drawing or took too long:
  // the page draws what it was asked for, and everything after.
  private giveUpWorker(): void {
    const worker = this.worker;
    this.worker = null;
    worker?.terminate();
    const left = [...this.waiting.values()];
    this.waiting.clear();
    for (const { drawing, resolve, timer } of left) {
      clearTimeout(timer);
      resolve(this.drawOnPage(drawing));
    }
  }

  draw(id: number, drawing: Drawing): Promise<string> {
    const worker = this.worker;
    if (!worker) return Promise.resolve(this.drawOnPage(drawing));
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.giveUpWorker(), WORKER_ANSWER_LIMIT_MS);
      this.waiting.set(id, { drawing, resolve, timer });
      worker.postMessage({ id, drawing, lang: this.lang });
    });
  }
}

export class ChartPainter {
  private readonly lanes: Record<ChartSurface, Lane>;
  private lastId = 0;

  // `startWorker` is null where workers cannot draw; `drawOnPage` draws on
  // the page's canvas of the surface ("" for no image); `lang` is the page's
  // language, which a worker shapes the text for as the page's canvas does.
  constructor(
    startWorker: (() => ChartWorker) | null,
    drawOnPage: (surface: ChartSurface, drawing: Drawing) => string,
    lang: string,
  ) {
    const lane = (surface: ChartSurface) => new Lane(startWorker, (drawing) => drawOnPage(surface, drawing), lang);
    this.lanes = { bar: lane('bar'), pie: lane('pie') };
  }

  // The drawing as a PNG data URI, or "" when it gives no image.
  draw(surface: ChartSurface, drawing: Drawing): Promise<string> {
    return this.lanes[surface].draw(++this.lastId, drawing);
  }
}
