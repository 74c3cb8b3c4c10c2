// The introduction under the navigation.
import type { HeroView } from './generated/workbench_messages';

export function Hero({ hero }: { hero: HeroView }) {
  return (
    <section class="hero shell">
      <div>
        <p class="eyebrow">REPORT OPERATIONS</p>
        <h1>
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
