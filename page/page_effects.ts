// The browser's facilities behind the workbench's effects: timers, scrolling,
// the two off-screen chart surfaces of the page, the clipboard and downloads;
// and the wait for a paint that a file load makes before parsing.
import { drawingToDataUri } from './canvas_replay';
import { copyReport } from './report_clipboard';
import { saveFile } from './file_save';
import type { EffectPerformers } from './effect_runner';

// The page's chart surfaces, in the order the workbench renders them: the
// bar chart's, then the pie chart's.
function chartSurface(surface: 'bar' | 'pie'): HTMLCanvasElement | null {
  return document.querySelectorAll<HTMLCanvasElement>('canvas.hidden-canvas')[surface === 'bar' ? 0 : 1] ?? null;
}

export function browserPerformers(): EffectPerformers {
  return {
    wait: (ms, then) => void setTimeout(then, ms),
    scrollIntoView: (elementId) =>
      document.getElementById(elementId)?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
    drawChart: (surface, drawing) => {
      const canvas = chartSurface(surface);
      return canvas ? drawingToDataUri(canvas, drawing) : '';
    },
    copyReport,
    saveFile,
  };
}

// Resolves after the browser has painted the current screen: a frame begins,
// and the task queued from it runs once that frame is on screen.
export function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
