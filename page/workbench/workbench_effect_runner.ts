// Performs the effects that the workbench model asks for and reports their
// outcomes back to it as actions. The runner only maps effects to the page's
// facilities; what each facility does is in `performers` (the browser's are
// built by browserWorkbenchPerformers in workbench_performers.ts).
import type { Drawing } from './canvas_replay';
import type { CopyState, WorkbenchAction, WorkbenchEffect } from '../generated/workbench_messages';

export interface WorkbenchPerformers {
  wait(ms: number, then: () => void): void;
  // Scrolls smoothly to the element with the id; nothing when it is absent.
  scrollIntoView(elementId: string): void;
  // The drawing replayed on its off-screen surface, as a PNG data URI; "" for
  // no image.
  drawChart(surface: 'bar' | 'pie', drawing: Drawing): Promise<string>;
  // The document as HTML and the visible text of the report element (the
  // element matching `reportSelector` inside `elementId`) as plain text.
  copyReport(html: string, elementId: string, reportSelector: string): Promise<CopyState>;
  saveFile(fileName: string, mimeType: string, content: string): void;
}

export function runWorkbenchEffect(
  effect: WorkbenchEffect,
  perform: WorkbenchPerformers,
  dispatch: (action: WorkbenchAction) => void,
): void {
  switch (effect.type) {
    case 'scrollIntoView':
      perform.wait(effect.delayMs, () => perform.scrollIntoView(effect.elementId));
      break;
    case 'renderCharts':
      // Both charts are drawn at once; the images go back together.
      void Promise.all([
        perform.drawChart('bar', effect.bar),
        effect.pie ? perform.drawChart('pie', effect.pie) : '',
      ]).then(([bar, pie]) => dispatch({ type: 'chartImagesRendered', reportId: effect.reportId, bar, pie }));
      break;
    case 'copyToClipboard':
      void perform
        .copyReport(effect.html, effect.elementId, effect.reportSelector)
        .then((state) => dispatch({ type: 'copyFinished', state }));
      break;
    case 'saveFile':
      perform.saveFile(effect.fileName, effect.mimeType, effect.content);
      break;
  }
}
