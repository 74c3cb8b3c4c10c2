// The page: opens the core's workbench session and shows the workbench.
import { render } from 'preact';
import { afterPaint, browserPerformers } from './page_effects';
import { openWorkbenchSession } from './open_session';
import { ReportWorkbench } from './ReportWorkbench';
import { WorkbenchStore } from './workbench_store';

async function start(): Promise<void> {
  const store = new WorkbenchStore(await openWorkbenchSession(), browserPerformers(), afterPaint);
  render(<ReportWorkbench store={store} />, document.getElementById('root')!);
}

void start();
