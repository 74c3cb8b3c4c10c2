// The left panel: the mode's upload slots.
import { useId } from 'preact/hooks';
import { SlotCard } from './SlotCard';
import { PanelHeading } from '../PanelHeading';
import type { PickedFile } from '../module_file_read';
import type { SlotCardView, SourceKind } from '../generated/workbench_messages';

export function ReportImportPanel({
  slots,
  onFile,
}: {
  slots: SlotCardView[];
  onFile: (slot: SourceKind, file: PickedFile) => void;
}) {
  const titleId = useId();
  return (
    <section class="panel import-panel" aria-labelledby={titleId}>
      <PanelHeading number="01" title="导入本次数据" line="支持UTF-8与GB18030编码CSV" titleId={titleId} />
      {slots.map((card) => (
        <SlotCard key={card.slot} card={card} onFile={(file) => onFile(card.slot, file)} />
      ))}
      <p class="privacy-note">
        <span>◎</span> 文件在浏览器内解析，不会上传到第三方服务
      </p>
    </section>
  );
}
