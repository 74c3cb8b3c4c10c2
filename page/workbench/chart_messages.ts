// The messages between the page and a chart worker (chart_worker.ts).
import type { Drawing } from './canvas_replay';

// lang: the page's language, which the chart's text is shaped for.
export interface ChartRequest {
  id: number;
  drawing: Drawing;
  lang: string;
}

// image: the PNG data URI, "" when the drawing gives no image, null when the
// worker could not draw it.
export interface ChartAnswer {
  id: number;
  image: string | null;
}
