import { describe, expect, test } from 'vitest';
import { drawingToDataUri, replayDrawing, type Drawing, type ReplayCanvas, type ReplayContext } from './canvas_replay';

// A canvas that records what a replay does to it: size changes as
// ["size", w, h] and every context call or setting as [name, ...arguments].
function recordingCanvas() {
  const calls: unknown[][] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push([name, ...args]);
  const settings: Record<string, unknown> = {};
  const ctx = new Proxy(settings, {
    get: (_, name: string) => record(name),
    set: (_, name: string, value) => {
      calls.push([name, value]);
      return true;
    },
  }) as unknown as ReplayContext;
  let width = 300;
  let height = 150;
  const canvas: ReplayCanvas = {
    get width() {
      return width;
    },
    set width(w) {
      width = w;
      calls.push(['size', width, height]);
    },
    get height() {
      return height;
    },
    set height(h) {
      height = h;
      calls.push(['size', width, height]);
    },
    getContext: () => ctx,
    toDataURL: (type) => `data:${type};base64,AAAA`,
  };
  return { canvas, calls };
}

const SIZE: Drawing = [['setSize', 1800, 940]];
const SIZED = [
  ['size', 1800, 150],
  ['size', 1800, 940],
];

describe('each operation becomes its canvas call', () => {
  const cases: { name: string; op: Drawing[number]; calls: unknown[][] }[] = [
    { name: 'scale', op: ['scale', 2, 2], calls: [['scale', 2, 2]] },
    { name: 'fill colour', op: ['fillStyle', '#ffffff'], calls: [['fillStyle', '#ffffff']] },
    { name: 'stroke colour', op: ['strokeStyle', '#e5e8ec'], calls: [['strokeStyle', '#e5e8ec']] },
    { name: 'line width', op: ['lineWidth', 1.5], calls: [['lineWidth', 1.5]] },
    {
      name: 'font, with a CJK stand-in right after the family it stands for',
      op: ['font', 'bold 24px "Microsoft YaHei", Arial', 700, 24],
      calls: [['font', 'bold 24px "Microsoft YaHei", "Noto Sans CJK SC", Arial']],
    },
    { name: 'font without that family', op: ['font', '13px Arial', 400, 13], calls: [['font', '13px Arial']] },
    { name: 'alignment', op: ['textAlign', 'center'], calls: [['textAlign', 'center']] },
    { name: 'an alignment a canvas does not know is left out', op: ['textAlign', 'middle'], calls: [] },
    { name: 'text at its baseline', op: ['fillText', '质量问题', 151, 99], calls: [['fillText', '质量问题', 151, 99]] },
    { name: 'text that reads like a number stays text', op: ['fillText', '0', 10, 20], calls: [['fillText', '0', 10, 20]] },
    { name: 'rectangle', op: ['fillRect', 0, 0, 900, 470], calls: [['fillRect', 0, 0, 900, 470]] },
    { name: 'path start', op: ['beginPath'], calls: [['beginPath']] },
    { name: 'move', op: ['moveTo', 380, 220], calls: [['moveTo', 380, 220]] },
    { name: 'line', op: ['lineTo', 380, 80], calls: [['lineTo', 380, 80]] },
    {
      name: 'arc, clockwise',
      op: ['arc', 380, 220, 140, -1.5707963267948966, 0.5],
      calls: [['arc', 380, 220, 140, -1.5707963267948966, 0.5, false]],
    },
    { name: 'arc with a negative radius is left out', op: ['arc', 1, 2, -3, 0, 1], calls: [] },
    { name: 'path close', op: ['closePath'], calls: [['closePath']] },
    { name: 'fill', op: ['fill'], calls: [['fill']] },
    { name: 'stroke', op: ['stroke'], calls: [['stroke']] },
    { name: 'missing numbers read as 0', op: ['fillRect', 5], calls: [['fillRect', 5, 0, 0, 0]] },
    { name: 'an unknown operation is left out', op: ['shadowBlur', 4], calls: [] },
  ];
  test.each(cases)('$name', ({ op, calls }) => {
    const { canvas, calls: recorded } = recordingCanvas();
    expect(replayDrawing(canvas, [...SIZE, op])).toBe(true);
    expect(recorded).toEqual([...SIZED, ...calls]);
  });
});

test('every setSize sizes the surface anew, which clears it and resets its settings', () => {
  const { canvas, calls } = recordingCanvas();
  replayDrawing(canvas, [
    ['setSize', 1800, 940],
    ['fillStyle', '#ee7c36'],
    ['setSize', 1800, 940],
    ['fillRect', 0, 0, 1, 1],
  ]);
  expect(calls).toEqual([
    ...SIZED,
    ['fillStyle', '#ee7c36'],
    ['size', 1800, 940],
    ['size', 1800, 940],
    ['fillRect', 0, 0, 1, 1],
  ]);
});

test('the language, when given, is set on the context after every setSize', () => {
  const { canvas, calls } = recordingCanvas();
  replayDrawing(canvas, [...SIZE, ['fillText', '交付', 1, 2], ...SIZE], 'zh-CN');
  expect(calls).toEqual([
    ...SIZED,
    ['lang', 'zh-CN'],
    ['fillText', '交付', 1, 2],
    ['size', 1800, 940],
    ['size', 1800, 940],
    ['lang', 'zh-CN'],
  ]);
});

test('operations before the first setSize draw nothing', () => {
  const { canvas, calls } = recordingCanvas();
  replayDrawing(canvas, [['fillRect', 0, 0, 5, 5], ...SIZE, ['fill']]);
  expect(calls).toEqual([...SIZED, ['fill']]);
});

describe('a drawing without a usable size gives no image', () => {
  const cases: { name: string; drawing: Drawing }[] = [
    { name: 'empty', drawing: [] },
    { name: 'no setSize', drawing: [['fillRect', 0, 0, 5, 5]] },
    { name: 'zero width', drawing: [['setSize', 0, 10]] },
    { name: 'larger than a surface may be', drawing: [['setSize', 16385, 10]] },
    { name: 'a later size that is refused', drawing: [...SIZE, ['setSize', -1, 5]] },
  ];
  test.each(cases)('$name', ({ drawing }) => {
    const { canvas } = recordingCanvas();
    expect(drawingToDataUri(canvas, drawing)).toBe('');
  });
});

test('a drawn chart reads back as a PNG data URI', () => {
  const { canvas } = recordingCanvas();
  expect(drawingToDataUri(canvas, [...SIZE, ['scale', 2, 2], ['fillStyle', '#ffffff'], ['fillRect', 0, 0, 900, 470]])).toBe(
    'data:image/png;base64,AAAA',
  );
});
