// The page: opens the core's workbench session and shows the workbench, or a
// message when the core cannot be loaded.
import { render } from 'preact';
import { afterPaint, browserPerformers } from './page_effects';
import { openWorkbenchSession } from './open_session';
import { ReportWorkbench } from './ReportWorkbench';
import { StartFailure } from './StartFailure';
import { refuseStrayDrops } from './stray_drops';
import { WorkbenchStore } from './workbench_store';
import type { WorkbenchSession } from './workbench_session';

async function start(root: HTMLElement): Promise<void> {
  refuseStrayDrops(window);
  let session: WorkbenchSession;
  try {
    session = await openWorkbenchSession();
  } catch {
    render(<StartFailure />, root);
    return;
  }
  const store = new WorkbenchStore(session, browserPerformers(), afterPaint);
  render(<ReportWorkbench store={store} />, root);
}

void start(document.getElementById('root')!);
