// A chart drawing replayed on an OffscreenCanvas in a worker and encoded as a
// PNG data URI there, so that neither the drawing nor the encoding holds up
// the page. The picture is the one the page's own canvas gives (the same
// replay, the text shaped for the page's language, the same encoder): the
// exported documents do not change.
import { loadChartFaces, replayDrawing } from './canvas_replay';
import type { ChartAnswer, ChartRequest } from './chart_messages';

// The worker's global scope, as far as it is used here (the page's type
// declarations are the window's).
const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ChartRequest>) => void) | null;
  postMessage(answer: ChartAnswer): void;
};

function dataUriOf(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

async function draw({ drawing, lang }: ChartRequest): Promise<string> {
  const canvas = new OffscreenCanvas(1, 1);
  if (!replayDrawing(canvas, drawing, lang)) return '';
  return dataUriOf(await canvas.convertToBlob({ type: 'image/png' }));
}

try {
  const ctx = new OffscreenCanvas(1, 1).getContext('2d');
  if (ctx) loadChartFaces(ctx);
} catch {
  // The first chart loads them.
}

scope.onmessage = ({ data }) => {
  draw(data).then(
    (image) => scope.postMessage({ id: data.id, image }),
    // The page draws it itself then.
    () => scope.postMessage({ id: data.id, image: null }),
  );
};
