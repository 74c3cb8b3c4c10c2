// One upload slot: shows what the slot holds and takes a CSV file, picked with
// the chooser or dropped onto the card.
import { useRef } from 'preact/hooks';
import type { PickedFile } from '../module_file_read';
import type { SlotCardView } from '../generated/workbench_messages';

export function SlotCard({ card, onFile }: { card: SlotCardView; onFile: (file: PickedFile) => void }) {
  const chooser = useRef<HTMLInputElement>(null);
  const classes = ['file-card', card.ready && 'is-ready', card.loading && 'is-loading'].filter(Boolean).join(' ');

  const picked = (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    // Cleared at once, so that picking the same file again loads it again.
    input.value = '';
    if (file) onFile(file);
  };
  const dropped = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer?.files[0];
    if (file) onFile(file);
  };

  return (
    <div
      class={classes}
      aria-busy={card.loading ? 'true' : undefined}
      onDragOver={(event) => event.preventDefault()}
      onDrop={dropped}
    >
      <div class="file-icon" aria-hidden="true">
        {card.icon}
      </div>
      <div class="file-copy">
        <strong>{card.title}</strong>
        <span>{card.detail}</span>
      </div>
      <button type="button" class="button button-ghost" onClick={() => chooser.current?.click()}>
        {card.buttonText}
      </button>
      <input ref={chooser} type="file" accept=".csv,text/csv" hidden onChange={picked} />
    </div>
  );
}
