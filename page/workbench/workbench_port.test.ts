import { expect, test } from 'vitest';
import dailyEmpty from '../fixtures/daily_empty.json';
import type { PageUpdate, WorkbenchAction } from '../generated/workbench_messages';
import type { PickedFile } from '../module_file_read';
import { openingPort, type WorkbenchPort } from './workbench_port';

const START = dailyEmpty as PageUpdate;
const picked: PickedFile = { name: 'a.csv', size: 0, stream: () => new ReadableStream() };

// A port that records what it is sent and answers at once.
function recordingPort() {
  const sent: string[] = [];
  const port: WorkbenchPort = {
    start: START,
    dispatch: (action: WorkbenchAction, answer) => (sent.push(action.type), answer(START)),
    loadSlotFile: async (slot, _file, answer) => (sent.push(`load ${slot}`), answer(START)),
  };
  return { port, sent };
}

test('an opening port starts from the given screen, keeps the actions sent meanwhile in order, then sends everything at once', async () => {
  const { port, sent } = recordingPort();
  let open!: (port: WorkbenchPort) => void;
  const opening = openingPort(START, new Promise((resolve) => (open = resolve)));
  expect(opening.start).toBe(START);
  const answered: string[] = [];
  opening.dispatch({ type: 'switchMode', mode: 'delivery' }, () => answered.push('switch'));
  const loaded = opening.loadSlotFile('stats', picked, () => answered.push('load'));
  opening.dispatch({ type: 'setStartDate', date: '2025-12-09' }, () => answered.push('date'));
  await Promise.resolve();
  expect(sent).toEqual([]);

  open(port);
  await loaded;
  expect(sent).toEqual(['switchMode', 'load stats', 'setStartDate']);
  expect(answered).toEqual(['switch', 'load', 'date']);
  opening.dispatch({ type: 'copyReport' }, () => answered.push('copy'));
  expect(sent.at(-1)).toBe('copyReport');
  expect(answered.at(-1)).toBe('copy');
});
