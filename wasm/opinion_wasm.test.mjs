// The open-feedback screen of the WebAssembly build, driven as the page drives
// it: a file written into a lent buffer, a run answered by hand, card edits,
// the download. Checks what crosses the boundary: the updates' JSON, the
// cards sent only when they change, the saved file's bytes.
//   CORVANA_WASM_DIR=build/wasm node --test wasm/opinion_wasm.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreForTests } from './wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');
const { core, skip } = await coreForTests(wasmDir, test);

const SOURCE = 'Q9备注/用户其他的意见和建议';
const TARGET = '修改后开放意见';

// Ten data rows, Q9 text in rows 0, 3 and 4 (row numbers 2, 5, 6).
function opinionCsv() {
  const lines = [`\uFEFF订单号,${SOURCE},问题标签,${TARGET}`];
  for (let i = 0; i < 10; ++i) {
    const q9 = i === 0 ? '门店服务很好' : i === 3 ? '"等配件太久,希望快点"' : i === 4 ? '维修后还有异响？' : '';
    lines.push(`SO${i},${q9},${i === 3 ? '配件' : ''},`);
  }
  return lines.join('\r\n');
}

function item(id, rowNumber, q9, extra = {}) {
  return {
    id, rowNumber, q9, problemTag: '', action: 'rewrite', rewrittenText: `${q9}。`,
    confidence: 0.9, reasonCode: 'ok', ...extra,
  };
}

// A session with the page's mirror: the cards by id and the ids shown.
class Screen {
  constructor() {
    this.session = new core.OpinionSession();
    this.cards = new Map();
    this.shownIds = [];
    this.last = this.apply(this.session.snapshot());
  }

  apply(text) {
    const update = JSON.parse(text);
    for (const card of update.cards) this.cards.set(card.id, card);
    if (update.shownIds !== null) this.shownIds = update.shownIds;
    return update;
  }

  dispatch(action) {
    this.last = this.apply(this.session.dispatch(JSON.stringify(action)));
    return this.last;
  }

  // The page's way of importing: lend, write, name the buffer.
  importFile(fileName, text) {
    this.dispatch({ type: 'startOpinionImport' });
    const bytes = new TextEncoder().encode(text);
    const handle = this.session.lendBuffer(bytes.length);
    this.session.lentBytes(handle).set(bytes);
    return this.dispatch({ type: 'finishOpinionImport', fileName, buffer: handle, readFailed: false });
  }

  shownCards() {
    return this.shownIds.map((id) => this.cards.get(id));
  }

  delete() {
    this.session.delete();
  }
}

test('a new session shows the empty screen the page was built against', { skip }, () => {
  const screen = new Screen();
  const fixture = JSON.parse(readFileSync(path.join(sourceDir, 'page', 'fixtures', 'opinions_empty.json'), 'utf8'));
  assert.deepEqual(screen.last, fixture);
  screen.delete();
});

test('an import, a run, an edit and the download', { skip }, () => {
  const screen = new Screen();
  let update = screen.importFile('回访.CSV', opinionCsv());
  assert.equal(update.snapshot.drop.ready, true);
  assert.equal(update.snapshot.drop.title, '回访.CSV');
  assert.equal(update.snapshot.drop.detail, '共 10 行，识别到 3 条有效Q9');
  assert.equal(update.snapshot.process.enabled, true);

  screen.dispatch({ type: 'setAccessCode', code: ' code 7 ' });
  update = screen.dispatch({ type: 'startRewriteRun' });
  assert.equal(update.effects.length, 1);
  const send = update.effects[0];
  assert.equal(send.type, 'sendRewriteRequest');
  assert.equal(send.path, '/api/q9-rewrite');
  assert.equal(send.delayMs, 0);
  assert.equal(send.timeoutMs, 120000);
  assert.deepEqual(send.headers.find((h) => h.name.toLowerCase() === 'x-q9-access-code')?.value, ' code 7 ');
  assert.deepEqual(JSON.parse(send.body).records.map((r) => r.id), ['row-2', 'row-5', 'row-6']);
  assert.equal(update.snapshot.process.label, 'AI处理中 0/3');
  assert.equal(update.snapshot.process.enabled, false);

  // An answer to another request changes nothing.
  update = screen.dispatch({ type: 'rewriteAnswered', requestId: send.requestId + 1, status: 200, body: '{"results":[]}' });
  assert.equal(update.snapshot.process.label, 'AI处理中 0/3');

  const results = [
    item('row-2', 2, '门店服务很好'),
    item('row-5', 5, '等配件太久,希望快点', { action: 'review', problemTag: '配件', confidence: 0.856 }),
    item('row-6', 6, '维修后还有异响？', { violations: ['仍包含疑问句'] }),
  ];
  update = screen.dispatch({ type: 'rewriteAnswered', requestId: send.requestId, status: 200, body: JSON.stringify({ results }) });
  // The run's first results are brought into view.
  assert.deepEqual(update.effects, [{ type: 'scrollIntoView', delayMs: 80, elementId: update.snapshot.results.elementId }]);
  assert.equal(update.snapshot.process.label, '开始整理开放意见');
  assert.equal(update.snapshot.message, '');
  assert.equal(update.snapshot.results.downloadText, '下载已整理CSV（1条）');
  assert.deepEqual(update.snapshot.results.tabs.map((t) => `${t.label}${t.count}`), ['全部3', '已改写2', '已排除0', '待复核1']);
  assert.deepEqual(screen.shownIds, ['row-2', 'row-5', 'row-6']);
  const [first, second, third] = screen.shownCards();
  assert.equal(first.rowLabel, '第 2 行');
  assert.equal(first.status, 'ok · 7/180字');
  assert.equal(second.pill, '待复核');
  assert.equal(second.confidence, '置信度 86%');
  assert.equal(third.status, '仍包含疑问句');
  assert.equal(third.warning, true);
  assert.equal(third.selected, false);

  // One edit sends one card and no shown ids.
  update = screen.dispatch({ type: 'editOpinionText', id: 'row-6', text: '维修后仍有异响，建议复查 ' });
  assert.deepEqual(update.cards.map((c) => c.id), ['row-6']);
  assert.equal(update.shownIds, null);
  assert.equal(screen.cards.get('row-6').status, 'ok · 13/180字');
  screen.dispatch({ type: 'setOpinionSelected', id: 'row-6', selected: true });

  // A filter switch sends the shown ids and no card.
  update = screen.dispatch({ type: 'setOpinionFilter', filter: 'review' });
  assert.deepEqual(update.cards, []);
  assert.deepEqual(update.shownIds, ['row-5']);

  update = screen.dispatch({ type: 'downloadOpinionCsv' });
  assert.equal(update.effects.length, 1);
  const save = update.effects[0];
  assert.equal(save.type, 'saveFile');
  assert.equal(save.fileName, '回访_开放意见已整理.csv');
  assert.equal(save.mimeType, 'text/csv;charset=utf-8');
  const lines = save.content.split('\r\n');
  assert.equal(lines[0], `\uFEFF订单号,${SOURCE},问题标签,${TARGET}`);
  assert.equal(lines.length, 11);
  assert.equal(lines[1], 'SO0,门店服务很好,,门店服务很好。');
  assert.equal(lines[4], 'SO3,"等配件太久,希望快点",配件,');
  assert.equal(lines[5], 'SO4,维修后还有异响？,,维修后仍有异响，建议复查');
  screen.delete();
});

test('a failed import, a failed batch and a transport failure show their messages', { skip }, () => {
  const screen = new Screen();
  let update = screen.importFile('缺列.csv', `${SOURCE},别的列\r\n意见,x`);
  assert.equal(update.snapshot.message, '未找到“修改后开放意见”表头');
  assert.equal(update.snapshot.drop.ready, false);
  assert.equal(update.snapshot.process.enabled, false);

  screen.importFile('a.csv', opinionCsv());
  let send = screen.dispatch({ type: 'startRewriteRun' }).effects[0];
  update = screen.dispatch({ type: 'rewriteAnswered', requestId: send.requestId, status: 401, body: '' });
  assert.equal(update.snapshot.message, '处理失败（401）。已完成 0/3 条，可稍后重新处理。');
  assert.equal(update.snapshot.process.enabled, true);

  send = screen.dispatch({ type: 'startRewriteRun' }).effects[0];
  update = screen.dispatch({ type: 'rewriteUnanswered', requestId: send.requestId, description: 'connection refused', timedOut: false });
  assert.equal(update.snapshot.message, '无法连接改写服务：网络连接失败或连接中断。已完成 0/3 条，可稍后重新处理。');
  screen.delete();
});

test('refusals of the boundary are TypeErrors', { skip }, () => {
  const session = new core.OpinionSession();
  assert.throws(() => session.dispatch('{"type":"nothing"}'), TypeError);
  assert.throws(() => session.dispatch('not json'), TypeError);
  assert.throws(() => session.dispatch(JSON.stringify({ type: 'finishOpinionImport', fileName: 'a.csv', buffer: 42, readFailed: false })), TypeError);
  assert.throws(() => session.lentBytes(7), TypeError);
  assert.throws(() => session.lendBuffer(-1), TypeError);
  // A lent buffer is taken once.
  const handle = session.lendBuffer(3);
  session.lentBytes(handle).set([0x61, 0x0a, 0x62]);
  session.dispatch(JSON.stringify({ type: 'finishOpinionImport', fileName: 'a.csv', buffer: handle, readFailed: true }));
  assert.throws(() => session.lentBytes(handle), TypeError);
  session.delete();
});
