// The introduction under the navigation.
import { useId } from 'preact/hooks';
import type { HeroView } from '../generated/workbench_messages';

export function ReportHero({ hero }: { hero: HeroView }) {
  const headingId = useId();
  return (
    <section class="hero shell" aria-labelledby={headingId}>
      <div>
        <p class="eyebrow">REPORT OPERATIONS</p>
        <h1 id={headingId}>
          {hero.lead}
          <br />
          <em>可直接粘贴到飞书</em>的{hero.report}
        </h1>
        <p>{hero.paragraph}</p>
      </div>
      <div class="hero-proof">
        <span>10万条内</span>
        <strong>秒级统计</strong>
        <small>上传成功后原子切换</small>
      </div>
    </section>
  );
}
