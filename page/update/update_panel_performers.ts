// The browser's facilities behind the update panel's effects: timers, and the
// desktop host's update operations through its bridge
// (`corvanaHost.invoke(operation, options, onEvent)`), only when the page runs
// inside the host. In a browser the panel never asks for them; a call made
// anyway fails.
import { hostMark } from '../host_mark';
import type { UpdatePanelPerformers } from './update_panel_store';

type Invoke = (operation: string, options: object, onEvent?: (event: unknown) => void) => Promise<unknown>;

// The bridge's invoke, when the host's mark is there and carries one.
function hostInvoke(scope: object): Invoke | null {
  if (!hostMark(scope)) return null;
  const host = (scope as { corvanaHost: { invoke?: unknown } }).corvanaHost;
  if (typeof host.invoke !== 'function') return null;
  return (operation, options, onEvent) => (host.invoke as Invoke)(operation, options, onEvent);
}

export function browserUpdatePanelPerformers(scope: object = globalThis): UpdatePanelPerformers {
  const invoke = hostInvoke(scope);
  const call: Invoke = invoke ?? (() => Promise.reject(new Error('not inside the desktop host')));
  const timers = new Map<number, ReturnType<typeof setTimeout>>();
  return {
    hosted: invoke !== null,
    startTimer: (timerId, delayMs, due) => {
      timers.set(
        timerId,
        setTimeout(() => {
          timers.delete(timerId);
          due();
        }, delayMs),
      );
    },
    cancelTimer: (timerId) => {
      clearTimeout(timers.get(timerId));
      timers.delete(timerId);
    },
    version: () => call('version', {}),
    check: (timeoutMs) => call('check', { timeoutMs }),
    downloadAndInstall: (onEvent) => call('downloadAndInstall', {}, onEvent),
    restart: () => call('restart', {}),
  };
}
