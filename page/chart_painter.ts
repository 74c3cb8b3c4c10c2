// Turns the workbench's chart drawings into PNG data URIs. Where the browser
// can, each chart surface has a worker of its own (chart_worker.ts) that
// replays the drawing on an OffscreenCanvas and encodes it: the page stays
// free, and the two charts are drawn at the same time. Where it cannot, or a
// worker fails, the page draws the chart on its own canvas, as it always could.
import type { Drawing } from './canvas_replay';
import type { ChartAnswer, ChartRequest } from './chart_messages';

export type ChartSurface = 'bar' | 'pie';

// The part of a Worker that the painter uses.
export interface ChartWorker {
  postMessage(request: ChartRequest): void;
  onmessage: ((event: MessageEvent<ChartAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

interface Waiting {
  drawing: Drawing;
  resolve: (image: string) => void;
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
      waiting.resolve(data.image ?? this.drawOnPage(waiting.drawing));
    };
    // The worker could not start, or failed outside a drawing: the page draws
    // what it was asked for, and everything after.
    this.worker.onerror = () => {
      this.worker = null;
      const left = [...this.waiting.values()];
      this.waiting.clear();
      for (const { drawing, resolve } of left) resolve(this.drawOnPage(drawing));
    };
  }

  draw(id: number, drawing: Drawing): Promise<string> {
    const worker = this.worker;
    if (!worker) return Promise.resolve(this.drawOnPage(drawing));
    return new Promise((resolve) => {
      this.waiting.set(id, { drawing, resolve });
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
