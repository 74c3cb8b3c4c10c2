// The page: opens the ports to the core's sessions and shows the workbench
// with the update panel beside it, or a message when the core cannot be
// loaded.
import { render } from 'preact';
import { afterPaint } from './scroll_and_paint';
import { openCorePorts, type CorePorts } from './open_session';
import { browserOpinionPerformers } from './opinions/opinion_performers';
import { OpinionStore } from './opinions/opinion_store';
import { ReportWorkbench } from './workbench/ReportWorkbench';
import { StartFailure } from './StartFailure';
import { refuseStrayDrops } from './stray_drops';
import { UpdatePanel } from './update/UpdatePanel';
import { browserUpdatePanelPerformers } from './update/update_panel_performers';
import { UpdatePanelStore } from './update/update_panel_store';
import { browserWorkbenchPerformers } from './workbench/workbench_performers';
import { WorkbenchStore } from './workbench/workbench_store';

async function start(root: HTMLElement): Promise<void> {
  refuseStrayDrops(window);
  let ports: CorePorts;
  try {
    ports = await openCorePorts(afterPaint);
  } catch {
    render(<StartFailure />, root);
    return;
  }
  const store = new WorkbenchStore(ports.workbench, browserWorkbenchPerformers());
  // The open-feedback screen starts empty each time it is entered.
  const openOpinions = () => new OpinionStore(ports.openOpinions(), browserOpinionPerformers());
  // The update panel stays across the tools: it is not part of a screen.
  const updates = new UpdatePanelStore(ports.updatePanel, browserUpdatePanelPerformers());
  render(
    <>
      <ReportWorkbench store={store} openOpinions={openOpinions} />
      <UpdatePanel store={updates} />
    </>,
    root,
  );
}

void start(document.getElementById('root')!);
