import { afterEach, describe, expect, test, vi } from 'vitest';
import panelEmpty from '../fixtures/update_panel_empty.json';
import type {
  UpdatePanelAction,
  UpdatePanelPageUpdate,
  UpdatePanelEffect,
} from '../generated/update_panel_messages';
import { pagePort } from '../screen_port';
import { browserUpdatePanelPerformers } from './update_panel_performers';
import type { UpdatePanelSession } from './update_panel_session';
import { UpdatePanelStore, type UpdatePanelPerformers } from './update_panel_store';

const NEW_PANEL = (panelEmpty as UpdatePanelPageUpdate).snapshot;

// A session with the core's interface that records the actions it is sent and
// answers the first action of each type in `effects` with those effects.
function fakeSession(effects: Partial<Record<UpdatePanelAction['type'], UpdatePanelEffect[]>> = {}) {
  const received: UpdatePanelAction[] = [];
  const session: UpdatePanelSession = {
    snapshot: () => JSON.stringify({ snapshot: NEW_PANEL, effects: [] }),
    dispatch: (text) => {
      const action = JSON.parse(text) as UpdatePanelAction;
      received.push(action);
      const answer = effects[action.type] ?? [];
      delete effects[action.type];
      return JSON.stringify({ snapshot: NEW_PANEL, effects: answer });
    },
  };
  return { session, received };
}

// Performers whose host calls settle as scripted.
function fakePerformers(calls: Partial<Record<'version' | 'check' | 'downloadAndInstall' | 'restart', () => Promise<unknown>>>,
  events: unknown[] = []) {
  const timers = new Map<number, () => void>();
  const asked: string[] = [];
  const never = () => new Promise<unknown>(() => {});
  const performers: UpdatePanelPerformers = {
    hosted: true,
    startTimer: (id, delayMs, due) => (asked.push(`startTimer ${id} ${delayMs}`), timers.set(id, due)),
    cancelTimer: (id) => (asked.push(`cancelTimer ${id}`), timers.delete(id)),
    version: () => (asked.push('version'), (calls.version ?? never)()),
    check: (timeoutMs) => (asked.push(`check ${timeoutMs}`), (calls.check ?? never)()),
    downloadAndInstall: (onEvent) => {
      asked.push('downloadAndInstall');
      for (const event of events) onEvent(event);
      return (calls.downloadAndInstall ?? never)();
    },
    restart: () => (asked.push('restart'), (calls.restart ?? never)()),
  };
  return { performers, timers, asked };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('UpdatePanelStore', () => {
  test('starts from the session snapshot and tells the panel shown, hidden and pressed', () => {
    const { session, received } = fakeSession();
    const store = new UpdatePanelStore(pagePort({ session }), fakePerformers({}).performers);
    expect(store.state).toEqual(NEW_PANEL);
    const seen: unknown[] = [];
    store.subscribe((snapshot) => seen.push(snapshot));
    store.show();
    store.press('check');
    store.press('install');
    store.hide();
    expect(received).toEqual([
      { type: 'panelShown', hosted: true },
      { type: 'checkPressed' },
      { type: 'installPressed' },
      { type: 'panelHidden' },
    ]);
    expect(seen).toHaveLength(4);
  });

  test('the timer reports the silent check with its id, and a cancel names it', () => {
    const { session, received } = fakeSession({
      panelShown: [{ type: 'startTimer', timerId: 3, delayMs: 1500 }],
      panelHidden: [{ type: 'cancelTimer', timerId: 3 }],
    });
    const { performers, timers, asked } = fakePerformers({});
    const store = new UpdatePanelStore(pagePort({ session }), performers);
    store.show();
    timers.get(3)!();
    store.hide();
    expect(asked).toEqual(['startTimer 3 1500', 'cancelTimer 3']);
    expect(received[1]).toEqual({ type: 'silentCheckDue', timerId: 3 });
  });

  // Each host value or failure becomes the action that reports it.
  test.each([
    ['version answered', 'askVersion', { version: () => Promise.resolve('1.1.0') },
      { type: 'versionAnswered', version: '1.1.0' }],
    ['version failed', 'askVersion', { version: () => Promise.reject(new Error('failed')) }, { type: 'versionFailed' }],
    ['version not text', 'askVersion', { version: () => Promise.resolve(42) }, { type: 'versionFailed' }],
    ['no update', 'checkForUpdate', { check: () => Promise.resolve(null) },
      { type: 'checkAnswered', requestId: 5, version: null }],
    ['an update', 'checkForUpdate',
      { check: () => Promise.resolve({ version: '1.2.0', currentVersion: '1.1.0', date: '', body: '', rawJson: {} }) },
      { type: 'checkAnswered', requestId: 5, version: '1.2.0' }],
    ['check failed', 'checkForUpdate', { check: () => Promise.reject(new Error('failed')) },
      { type: 'checkFailed', requestId: 5 }],
    ['an update without a version', 'checkForUpdate', { check: () => Promise.resolve({}) },
      { type: 'checkFailed', requestId: 5 }],
    ['installed', 'downloadAndInstall', { downloadAndInstall: () => Promise.resolve(null) },
      { type: 'installReturned', requestId: 5 }],
    ['install failed', 'downloadAndInstall', { downloadAndInstall: () => Promise.reject(new Error('failed')) },
      { type: 'installFailed', requestId: 5 }],
    ['restart failed', 'restart', { restart: () => Promise.reject(new Error('failed')) }, { type: 'restartFailed' }],
    ['restarted (still running)', 'restart', { restart: () => Promise.resolve(null) }, undefined],
  ] as const)('%s', async (_name, effectType, calls, reported) => {
    const effect = { type: effectType, requestId: 5, timeoutMs: 15000, silent: false } as UpdatePanelEffect;
    const { session, received } = fakeSession({ checkPressed: [effect] });
    const { performers, asked } = fakePerformers(calls);
    new UpdatePanelStore(pagePort({ session }), performers).press('check');
    await settle();
    expect(received.slice(1)).toEqual(reported ? [reported] : []);
    if (effectType === 'checkForUpdate') expect(asked).toEqual(['check 15000']);
  });

  test('the download events arrive in order as actions of the request, before its outcome', async () => {
    const { session, received } = fakeSession({ installPressed: [{ type: 'downloadAndInstall', requestId: 4 }] });
    const events = [
      { event: 'Started', contentLength: 1000 },
      { event: 'Progress', chunkLength: 400 },
      { event: 'Started' },
      { event: 'Paused' },
      { event: 'Progress', chunkLength: 'many' },
      { event: 'Finished' },
    ];
    const { performers } = fakePerformers({ downloadAndInstall: () => Promise.resolve(null) }, events);
    new UpdatePanelStore(pagePort({ session }), performers).press('install');
    await settle();
    expect(received.slice(1)).toEqual([
      { type: 'downloadEventReceived', requestId: 4, kind: 'started', length: 1000 },
      { type: 'downloadEventReceived', requestId: 4, kind: 'progress', length: 400 },
      { type: 'downloadEventReceived', requestId: 4, kind: 'started', length: null },
      { type: 'downloadEventReceived', requestId: 4, kind: 'progress', length: null },
      { type: 'downloadEventReceived', requestId: 4, kind: 'finished', length: null },
      { type: 'installReturned', requestId: 4 },
    ]);
  });
});

describe('browserUpdatePanelPerformers', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test('in a browser: not hosted, and a host call fails without reaching anything', async () => {
    for (const scope of [{}, { corvanaHost: { serverBaseUrl: 'http://x', invoke: () => Promise.resolve(1) } }]) {
      const performers = browserUpdatePanelPerformers(scope);
      expect(performers.hosted).toBe(false);
      await expect(performers.version()).rejects.toThrow();
    }
  });

  test('inside the host: the four operations through invoke, with their options', async () => {
    const calls: unknown[][] = [];
    const host = Object.freeze({
      serverBaseUrl: 'http://127.0.0.1:9',
      invoke: (operation: string, options: object, onEvent?: (event: unknown) => void) => {
        calls.push([operation, options, typeof onEvent]);
        onEvent?.({ event: 'Finished' });
        return Promise.resolve(operation === 'version' ? '1.1.0' : null);
      },
      deliver: () => {},
    });
    const performers = browserUpdatePanelPerformers({ corvanaHost: host });
    expect(performers.hosted).toBe(true);
    const events: unknown[] = [];
    expect(await performers.version()).toBe('1.1.0');
    expect(await performers.check(15000)).toBeNull();
    await performers.downloadAndInstall((event) => events.push(event));
    await performers.restart();
    expect(calls).toEqual([
      ['version', {}, 'undefined'],
      ['check', { timeoutMs: 15000 }, 'undefined'],
      ['downloadAndInstall', {}, 'function'],
      ['restart', {}, 'undefined'],
    ]);
    expect(events).toEqual([{ event: 'Finished' }]);
  });

  test('timers run out after their delay unless cancelled', () => {
    vi.useFakeTimers();
    const performers = browserUpdatePanelPerformers({});
    const due: number[] = [];
    performers.startTimer(1, 1500, () => due.push(1));
    performers.startTimer(2, 1500, () => due.push(2));
    performers.cancelTimer(2);
    vi.advanceTimersByTime(1499);
    expect(due).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(due).toEqual([1]);
  });
});
