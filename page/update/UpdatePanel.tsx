// The update panel: a card fixed to the lower right corner above every screen,
// a function of the core's snapshot. It tells its store when it appears (the
// start-up: the version, the silent check) and when it goes (the timer is
// cancelled).
import { useEffect, useState } from 'preact/hooks';
import type { UpdatePanelStore } from './update_panel_store';

export function UpdatePanel({ store }: { store: UpdatePanelStore }) {
  const [snapshot, setSnapshot] = useState(store.state);
  useEffect(() => {
    const unsubscribe = store.subscribe(setSnapshot);
    store.show();
    setSnapshot(store.state);
    return () => {
      unsubscribe();
      store.hide();
    };
  }, [store]);
  const { button, progressPercent } = snapshot;

  return (
    <aside class={snapshot.className} aria-live="polite">
      <div class="desktop-update-text">
        <strong>{snapshot.status}</strong>
        <span>{snapshot.versionLine}</span>
      </div>
      {button ? (
        <button type="button" disabled={button.disabled} onClick={() => store.press(button.command)}>
          {button.label}
        </button>
      ) : (
        <div class="desktop-update-progress">
          <span style={{ width: `${progressPercent ?? 0}%` }} />
        </div>
      )}
    </aside>
  );
}
