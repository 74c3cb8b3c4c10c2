// The left panel: the drop zone that takes the CSV file (pressed, it opens the
// file choice; a file dropped on it is taken too), the access code, the process
// button with the run's progress, the privacy note and the message.
import { useId } from 'preact/hooks';
import { PanelHeading } from '../PanelHeading';
import type { OpinionSnapshot } from '../generated/opinion_messages';
import type { OpinionStore } from './opinion_store';

export function OpinionImportPanel({ snapshot, store }: { snapshot: OpinionSnapshot; store: OpinionStore }) {
  const { drop, process, message } = snapshot;
  const titleId = useId();
  const send = store.dispatch;

  const picked = (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    // Cleared at once, so that picking the same file again imports it again.
    input.value = '';
    if (file) void store.importFile(file);
  };
  const dropped = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer?.files[0];
    if (file) void store.importFile(file);
  };

  return (
    <section class="panel opinion-import" aria-labelledby={titleId}>
      <PanelHeading number="01" title="导入售后CSV" line="自动查找Q9原文和修改后开放意见，不依赖列位置" titleId={titleId} />
      <label
        class={drop.ready ? 'opinion-drop is-ready' : 'opinion-drop'}
        onDragOver={(event) => event.preventDefault()}
        onDrop={dropped}
      >
        <input type="file" accept=".csv,text/csv" onChange={picked} />
        <strong>{drop.title}</strong>
        <span>{drop.detail}</span>
      </label>
      <label class="field opinion-access">
        <span>处理访问码（如服务器已设置）</span>
        <input
          type="password"
          autocomplete="off"
          placeholder="未设置可留空"
          value={snapshot.accessCode}
          onInput={(event) => send({ type: 'setAccessCode', code: event.currentTarget.value })}
        />
      </label>
      <button
        type="button"
        class="button button-primary generate-button"
        disabled={!process.enabled}
        onClick={() => send({ type: 'startRewriteRun' })}
      >
        <span>{process.label}</span> <span>{process.arrow}</span>
      </button>
      {process.progressPercent != null && (
        <div class="opinion-progress" aria-hidden="true">
          <span style={{ width: `${process.progressPercent}%` }} />
        </div>
      )}
      <p class="privacy-note">
        <span>◎</span> 仅向MiniMax发送Q9、问题标签和流程标记，不发送VIN、订单号或工单号
      </p>
      {message && (
        <div id={snapshot.messageElementId} class="error-message" role="alert">
          {message}
        </div>
      )}
    </section>
  );
}
