// The browser's facilities behind the workbench's effects: scrolling,
// the charts (drawn in workers, or on the two off-screen chart surfaces of the
// page), the clipboard and downloads.
import { scrollIntoViewAfter } from '../scroll_and_paint';
import { drawingToDataUri } from './canvas_replay';
import { ChartPainter, type ChartSurface, type ChartWorker } from './chart_painter';
import { copyReport } from './report_clipboard';
import { saveFile } from '../file_save';
import type { WorkbenchPerformers } from './workbench_effect_runner';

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

export function browserWorkbenchPerformers(): WorkbenchPerformers {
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
    scrollIntoView: scrollIntoViewAfter,
    drawChart: (surface, drawing) => painter.draw(surface, drawing),
    copyReport,
    saveFile,
  };
}
