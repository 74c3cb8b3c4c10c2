// The numbered heading of a workbench panel.
export function PanelHeading({ number, title, line }: { number: string; title: string; line: string }) {
  return (
    <div class="panel-heading">
      <span>{number}</span>
      <div>
        <h2>{title}</h2>
        <p>{line}</p>
      </div>
    </div>
  );
}
