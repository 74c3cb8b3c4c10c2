// Performs the effects that the workbench model asks for and reports their
// outcomes back to it as actions. The runner only maps effects to the page's
// facilities; what each facility does is in `performers` (the browser's are
// built by browserWorkbenchPerformers in workbench_performers.ts).
import type { Drawing } from './canvas_replay';
import type { CopyState, WorkbenchAction, WorkbenchEffect } from '../generated/workbench_messages';
import type { EffectOutcomes } from '../screen_store';

export interface WorkbenchPerformers {
  // After `delayMs`, scrolls smoothly to the element with the id; nothing
  // when it is absent by then.
  scrollIntoView(delayMs: number, elementId: string): void;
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
  outcomes: EffectOutcomes<WorkbenchAction>,
): void {
  switch (effect.type) {
    case 'scrollIntoView':
      perform.scrollIntoView(effect.delayMs, effect.elementId);
      break;
    case 'renderCharts': {
      // Both charts are drawn at once; the images go back together. A
      // drawing that fails gives no images: the report, and the copies and
      // saves the model holds for its pictures, go on without them.
      const rendered = (bar: string, pie: string) =>
        outcomes.report({ type: 'chartImagesRendered', reportId: effect.reportId, bar, pie });
      const draw = async (surface: 'bar' | 'pie', drawing: Drawing) => perform.drawChart(surface, drawing);
      void Promise.all([draw('bar', effect.bar), effect.pie ? draw('pie', effect.pie) : '']).then(
        ([bar, pie]) => rendered(bar, pie),
        () => {
          outcomes.fail();
          rendered('', '');
        },
      );
      break;
    }
    case 'copyToClipboard':
      void (async () => perform.copyReport(effect.html, effect.elementId, effect.reportSelector))().then(
        (state) => outcomes.report({ type: 'copyFinished', state }),
        () => outcomes.fail(),
      );
      break;
    case 'saveFile':
      perform.saveFile(effect.fileName, effect.mimeType, effect.content);
      break;
  }
}
