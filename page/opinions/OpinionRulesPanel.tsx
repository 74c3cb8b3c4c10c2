// The right panel: the fixed rules the results are checked against, shown only.
import { PanelHeading } from '../PanelHeading';

const RULES = [
  '排除纯车辆、OTA、厂家建议',
  '保留门店服务、维修质量和配件等待',
  '删除客服过程与“用户表示”等套话',
  '疑问句改建议，没有建议时谨慎补充',
  '低置信度、超长或违规结果转人工复核',
];

export function OpinionRulesPanel() {
  return (
    <section class="panel opinion-rules">
      <PanelHeading number="02" title="固定质检口径" line="AI输出仍需通过代码硬校验" />
      <ol>
        {RULES.map((rule, i) => (
          <li key={rule}>
            <span>{i + 1}</span>
            {rule}
          </li>
        ))}
      </ol>
    </section>
  );
}
