// The browser's facilities behind the workbench's effects: timers, scrolling,
// the charts (drawn in workers, or on the two off-screen chart surfaces of the
// page), the clipboard and downloads; and the wait for a paint that a file
// load makes before parsing.
import { drawingToDataUri } from './canvas_replay';
import { ChartPainter, type ChartSurface, type ChartWorker } from './chart_painter';
import { copyReport } from './report_clipboard';
import { saveFile } from './file_save';
import type { EffectPerformers } from './effect_runner';

// The page's chart surfaces, in the order the workbench renders them: the
// bar chart's, then the pie chart's.
function chartSurface(surface: ChartSurface): HTMLCanvasElement | null {
  return document.querySelectorAll<HTMLCanvasElement>('canvas.hidden-canvas')[surface === 'bar' ? 0 : 1] ?? null;
}

// Whether a worker can draw a chart: an OffscreenCanvas that draws text and
// encodes its picture.
function workersDraw(): boolean {
  return (
    typeof Worker === 'function' &&
    typeof OffscreenCanvas === 'function' &&
    'convertToBlob' in OffscreenCanvas.prototype &&
    typeof OffscreenCanvasRenderingContext2D === 'function' &&
    'fillText' in OffscreenCanvasRenderingContext2D.prototype
  );
}

function startChartWorker(): ChartWorker {
  return new Worker(new URL('./chart_worker.ts', import.meta.url), { type: 'module', name: 'chart' });
}

// Scrolls smoothly until the element with the id is in view (at the top of
// the window, below the sticky top bar where its style says so); nothing when
// it is absent.
export function scrollToElement(elementId: string): void {
  document.getElementById(elementId)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

export function browserPerformers(): EffectPerformers {
  // The workers start with the page, so that a report's charts do not wait for them.
  const painter = new ChartPainter(
    workersDraw() ? startChartWorker : null,
    (surface, drawing) => {
      const canvas = chartSurface(surface);
      return canvas ? drawingToDataUri(canvas, drawing) : '';
    },
    document.documentElement.lang,
  );
  return {
    wait: (ms, then) => void setTimeout(then, ms),
    scrollIntoView: scrollToElement,
    drawChart: (surface, drawing) => painter.draw(surface, drawing),
    copyReport,
    saveFile,
  };
}

// Resolves after the browser has painted the current screen: a frame begins,
// and the task queued from it runs once that frame is on screen.
export function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
