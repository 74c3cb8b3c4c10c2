import { describe, expect, test } from 'vitest';
import opinionsEmpty from '../fixtures/opinions_empty.json';
import type { PickedFile } from '../module_file_read';
import type {
  OpinionAction,
  OpinionCardView,
  OpinionPageUpdate,
  OpinionSnapshot,
  SendRewriteRequest,
} from '../generated/opinion_messages';
import { pagePort } from '../screen_port';
import { opinionServer, type OpinionPort, type OpinionSession } from './opinion_session';
import { OpinionStore, type OpinionPerformers } from './opinion_store';
import type { RewriteOutcome } from './rewrite_requests';

const EMPTY = (opinionsEmpty as OpinionPageUpdate).snapshot;

// A snapshot with results shown (the texts do not matter to the store).
const WITH_RESULTS: OpinionSnapshot = {
  ...EMPTY,
  results: {
    elementId: 'opinion-results', downloadText: '下载已整理CSV（1条）', downloadEnabled: true, tabs: [], textLabel: '修改后开放意见',
  },
};

function card(id: string, text: string): OpinionCardView {
  return {
    id, action: 'rewrite', rowLabel: `第 ${id.slice(4)} 行`, pill: '已改写', confidence: '置信度 93%', q9: '原文',
    problemTag: '无问题标签', text, placeholder: '请复核或编辑', status: `ok · ${text.length}/180字`, warning: false,
    selected: true, selectable: true,
  };
}

// A session with the core's interface. It records the actions it is sent and
// answers each with what `answer` gives (by default the empty screen, nothing
// else). A finishOpinionImport takes the bytes of the buffer it names.
function fakeSession(answer?: (action: OpinionAction) => Partial<OpinionPageUpdate>, start?: Partial<OpinionPageUpdate>) {
  const received: OpinionAction[] = [];
  const lent = new Map<number, Uint8Array>();
  const handedOver = new Map<number, number[]>();
  let deleted = 0;
  let current = start?.snapshot ?? EMPTY;
  const alive = () => {
    if (deleted) throw new Error('the session was deleted');
  };
  const session: OpinionSession = {
    snapshot: () =>
      (alive(), JSON.stringify({ snapshot: current, effects: [], shownIds: [], forgetCards: true, cards: [], ...start })),
    dispatch: (text) => {
      alive();
      const action = JSON.parse(text) as OpinionAction;
      received.push(action);
      if (action.type === 'finishOpinionImport' && action.buffer !== 0) {
        handedOver.set(action.buffer, [...lent.get(action.buffer)!]);
        lent.delete(action.buffer);
      }
      const reply = answer?.(action) ?? {};
      current = reply.snapshot ?? current;
      return JSON.stringify({ effects: [], shownIds: null, forgetCards: false, cards: [], ...reply, snapshot: current });
    },
    lendBuffer: (size) => (alive(), lent.set(lent.size + 1, new Uint8Array(size)), lent.size),
    lentBytes: (handle) => (alive(), lent.get(handle)!),
    delete: () => void ++deleted,
  };
  return { session, received, handedOver, deletions: () => deleted };
}

// The session on the page's thread, freed when the port is closed.
const onPage = (session: OpinionSession, afterPaint: () => Promise<void> = async () => {}): OpinionPort =>
  pagePort(opinionServer(session, afterPaint), () => session.delete());

// Performers that keep what they were asked to do.
function keptEffects() {
  const requests: { request: SendRewriteRequest; report: (outcome: RewriteOutcome) => void }[] = [];
  const saved: string[][] = [];
  const scrolled: string[] = [];
  let closed = 0;
  const performers: OpinionPerformers = {
    sendRewrite: (request, report) => void requests.push({ request, report }),
    saveFile: (...file) => void saved.push(file),
    scrollIntoView: (delayMs, elementId) => void scrolled.push(`${delayMs} ms, ${elementId}`),
    close: () => void ++closed,
  };
  return { performers, requests, saved, scrolled, closes: () => closed };
}

const REQUEST: SendRewriteRequest = {
  type: 'sendRewriteRequest', requestId: 1, delayMs: 0, timeoutMs: 120000, path: '/api/q9-rewrite',
  headers: [{ name: 'Content-Type', value: 'application/json' }], body: '{"records":[]}',
};

function pickedFile(name: string, bytes: number[]): PickedFile {
  return {
    name,
    size: bytes.length,
    stream: () => new ReadableStream<Uint8Array>({ start: (c) => (c.enqueue(new Uint8Array(bytes)), c.close()) }),
  };
}

describe('the open-feedback store', () => {
  test('starts from the session snapshot, its cards and shown ids', () => {
    const { session } = fakeSession(undefined, {
      snapshot: WITH_RESULTS, shownIds: ['row-2', 'row-3'], cards: [card('row-2', '甲'), card('row-3', '乙')],
    });
    const store = new OpinionStore(onPage(session), keptEffects().performers);
    expect(store.state).toEqual({ snapshot: WITH_RESULTS, shownIds: ['row-2', 'row-3'] });
    expect(store.card('row-3')?.text).toBe('乙');
  });

  test('an edit that sends one card tells that card alone, and keeps the shown ids as they were', () => {
    const { session, received } = fakeSession(
      (action) =>
        action.type === 'editOpinionText'
          ? { snapshot: { ...WITH_RESULTS }, cards: [card(action.id, action.text)] }
          : { snapshot: WITH_RESULTS, shownIds: ['row-2', 'row-3'], cards: [card('row-2', '甲'), card('row-3', '乙')] },
    );
    const store = new OpinionStore(onPage(session), keptEffects().performers);
    store.dispatch({ type: 'startRewriteRun' });
    const shownBefore = store.state.shownIds;
    const told: string[] = [];
    store.subscribeCard('row-2', (c) => told.push(`row-2:${c.text}`));
    store.subscribeCard('row-3', (c) => told.push(`row-3:${c.text}`));
    const screens: OpinionSnapshot[] = [];
    store.subscribe((screen) => screens.push(screen.snapshot));

    store.dispatch({ type: 'editOpinionText', id: 'row-3', text: '乙。 ' });
    expect(received.at(-1)).toEqual({ type: 'editOpinionText', id: 'row-3', text: '乙。 ' });
    expect(told).toEqual(['row-3:乙。 ']);
    expect(store.card('row-3')?.text).toBe('乙。 ');
    expect(screens).toHaveLength(1);
    expect(store.state.shownIds).toBe(shownBefore);
  });

  test('the cards are forgotten when the core says its list started over, and only then', () => {
    let next: Partial<OpinionPageUpdate> = { snapshot: WITH_RESULTS, shownIds: ['row-2'], cards: [card('row-2', '甲')] };
    const { session } = fakeSession(() => next);
    const store = new OpinionStore(onPage(session), keptEffects().performers);
    store.dispatch({ type: 'startRewriteRun' });
    next = { snapshot: EMPTY, shownIds: [] };
    store.dispatch({ type: 'setOpinionFilter', filter: 'blank' });
    expect(store.card('row-2')?.text).toBe('甲');
    next = { snapshot: EMPTY, shownIds: [], forgetCards: true };
    store.dispatch({ type: 'startOpinionImport' });
    expect(store.card('row-2')).toBeUndefined();
    expect(store.state.shownIds).toEqual([]);
  });

  test('requests go to the performer and their outcomes back to the session; a save is saved; a scroll is made', () => {
    const saveEffect = { type: 'saveFile' as const, fileName: '回访_开放意见已整理.csv', mimeType: 'text/csv;charset=utf-8', content: '\ufeffa' };
    const scroll = { type: 'scrollIntoView' as const, delayMs: 80, elementId: 'opinion-results' };
    const { session, received } = fakeSession((action) =>
      action.type === 'startRewriteRun' ? { effects: [REQUEST] }
        : action.type === 'downloadOpinionCsv' ? { effects: [saveEffect] }
          : action.type === 'rewriteAnswered' ? { effects: [scroll] } : {},
    );
    const kept = keptEffects();
    const store = new OpinionStore(onPage(session), kept.performers);
    store.dispatch({ type: 'startRewriteRun' });
    expect(kept.requests.map((r) => r.request)).toEqual([REQUEST]);
    kept.requests[0].report({ type: 'rewriteAnswered', requestId: 1, status: 200, body: '{"results":[]}' });
    expect(received.at(-1)).toEqual({ type: 'rewriteAnswered', requestId: 1, status: 200, body: '{"results":[]}' });
    expect(kept.scrolled).toEqual(['80 ms, opinion-results']);
    store.dispatch({ type: 'downloadOpinionCsv' });
    expect(kept.saved).toEqual([['回访_开放意见已整理.csv', 'text/csv;charset=utf-8', '\ufeffa']]);
  });

  test('a picked file: the screen says it is reading, the bytes go into a lent buffer after a paint, then the session parses them', async () => {
    const fake = fakeSession();
    let paint = () => {};
    const store = new OpinionStore(onPage(fake.session, () => new Promise<void>((resolve) => (paint = resolve))), keptEffects().performers);
    const importing = store.importFile(pickedFile('回访.csv', [0x51, 0x39]));
    expect(fake.received).toEqual([{ type: 'startOpinionImport' }]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(fake.received).toHaveLength(1); // not painted yet
    paint();
    await importing;
    expect(fake.received.at(-1)).toEqual({ type: 'finishOpinionImport', fileName: '回访.csv', buffer: 1, readFailed: false });
    expect(fake.handedOver.get(1)).toEqual([0x51, 0x39]);
  });

  test('leaving the screen frees the session once, gives up the requests and drops whatever comes later', async () => {
    const fake = fakeSession((action) => (action.type === 'startRewriteRun' ? { effects: [REQUEST] } : {}));
    const kept = keptEffects();
    let paint = () => {};
    const store = new OpinionStore(onPage(fake.session, () => new Promise<void>((resolve) => (paint = resolve))), kept.performers);
    const screens: unknown[] = [];
    store.subscribe((s) => screens.push(s));
    store.dispatch({ type: 'startRewriteRun' });
    const importing = store.importFile(pickedFile('回访.csv', [0x41]));
    const sent = fake.received.length;

    store.close();
    store.close();
    expect(fake.deletions()).toBe(1);
    expect(kept.closes()).toBe(1);
    paint();
    await importing;
    kept.requests[0].report({ type: 'rewriteAnswered', requestId: 1, status: 200, body: '{"results":[]}' });
    store.dispatch({ type: 'setOpinionFilter', filter: 'review' });
    expect(fake.received).toHaveLength(sent);
    expect(screens).toHaveLength(2);
  });
});

describe('a session that answers later (in a worker)', () => {
  test('a card\'s listeners hear only the answer to the last action sent, so its text never goes back', () => {
    const waiting: ((update: OpinionPageUpdate | null) => void)[] = [];
    const start = { snapshot: WITH_RESULTS, effects: [], shownIds: ['row-2'], forgetCards: true, cards: [card('row-2', '甲')] };
    const port: OpinionPort = {
      start,
      dispatch: (_action, answer) => void waiting.push(answer),
      load: async () => {},
      close: () => {},
    };
    const store = new OpinionStore(port, keptEffects().performers);
    const told: string[] = [];
    store.subscribeCard('row-2', (c) => told.push(c.text));
    const edit = (text: string) => store.dispatch({ type: 'editOpinionText', id: 'row-2', text });
    const answer = (text: string) =>
      waiting.shift()!({ ...start, forgetCards: false, shownIds: null, cards: [card('row-2', text)] });
    edit('甲。');
    edit('甲。乙');
    answer('甲。');
    expect(told).toEqual([]); // "甲。" would undo the "乙" typed since
    expect(store.card('row-2')?.text).toBe('甲。');
    answer('甲。乙');
    expect(told).toEqual(['甲。乙']);
  });
});
