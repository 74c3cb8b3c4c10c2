// The core's update panel session as the WebAssembly module exports it (and
// as the tests fake it): JSON text in, JSON text out.
export interface UpdatePanelSession {
  // The page's update after one action: {snapshot, effects}.
  dispatch(actionJson: string): string;
  // The panel as it stands: {snapshot, effects: []}.
  snapshot(): string;
}
