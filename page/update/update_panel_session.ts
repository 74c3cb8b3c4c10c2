// The core's update panel session as the WebAssembly module exports it (and
// as the tests fake it): JSON text in, JSON text out. dispatch gives the
// page's update after one action, {snapshot, effects}; snapshot the panel as
// it stands, {snapshot, effects: []}.
import type { ScreenPort } from '../screen_port';
import type { ScreenSession } from '../screen_requests';
import type { UpdatePanelAction, UpdatePanelPageUpdate } from '../generated/update_panel_messages';

export type UpdatePanelSession = ScreenSession;

export type UpdatePanelPort = ScreenPort<UpdatePanelAction, UpdatePanelPageUpdate>;
