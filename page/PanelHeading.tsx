// The numbered heading of a workbench panel. `titleId` names the title, which
// labels the panel's region.
export function PanelHeading({
  number,
  title,
  line,
  titleId,
}: {
  number: string;
  title: string;
  line: string;
  titleId: string;
}) {
  return (
    <div class="panel-heading">
      <span>{number}</span>
      <div>
        <h2 id={titleId}>{title}</h2>
        <p>{line}</p>
      </div>
    </div>
  );
}
