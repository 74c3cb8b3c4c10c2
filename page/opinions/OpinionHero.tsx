// The open-feedback screen's introduction: fixed texts only. The hyphen in
// "MiniMax‑M3" is U+2011, which never breaks the name across lines.
import { useId } from 'preact/hooks';

export function OpinionHero() {
  const headingId = useId();
  return (
    <section class="hero opinion-hero shell" aria-labelledby={headingId}>
      <div>
        <p class="eyebrow">AI QUALITY REVIEW</p>
        <h1 id={headingId}>
          保留用户原意，自动生成
          <br />
          <em>修改后开放意见</em>
        </h1>
        <p>按表头名称动态识别列，MiniMax‑M3负责语义判断，代码负责硬规则复核；原始数据不覆盖，确认后再下载新CSV。</p>
      </div>
      <div class="hero-proof">
        <span>MiniMax‑M3</span>
        <strong>规则 + AI</strong>
        <small>逐条可编辑、可排除</small>
      </div>
    </section>
  );
}
