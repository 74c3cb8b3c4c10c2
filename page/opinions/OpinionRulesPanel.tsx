// The right panel: the fixed rules the results are checked against, as the
// core states them (the snapshot's `rules`), shown only. They never change, so
// a new snapshot draws the panel again only if its rules differ.
import { memo } from 'preact/compat';
import { useId } from 'preact/hooks';
import { PanelHeading } from '../PanelHeading';

const sameRules = (a: { rules: readonly string[] }, b: { rules: readonly string[] }) =>
  a.rules.length === b.rules.length && a.rules.every((rule, i) => rule === b.rules[i]);

export const OpinionRulesPanel = memo(function OpinionRulesPanel({ rules }: { rules: readonly string[] }) {
  const titleId = useId();
  return (
    <section class="panel opinion-rules" aria-labelledby={titleId}>
      <PanelHeading number="02" title="固定质检口径" line="AI输出仍需通过代码硬校验" titleId={titleId} />
      <ol>
        {rules.map((rule, i) => (
          <li key={rule}>
            <span>{i + 1}</span>
            {rule}
          </li>
        ))}
      </ol>
    </section>
  );
}, sameRules);
