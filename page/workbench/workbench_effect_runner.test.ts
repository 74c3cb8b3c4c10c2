import { describe, expect, test } from 'vitest';
import { runWorkbenchEffect, type WorkbenchPerformers } from './workbench_effect_runner';
import type { WorkbenchAction, WorkbenchEffect } from '../generated/workbench_messages';

// Performers that record every call; the chart surfaces answer with a data
// URI naming the surface (a surface in `failing` fails), the clipboard with
// `copyOutcome` (an Error fails it).
function recordingPerformers(copyOutcome: 'done' | 'fallback' | Error = 'done', failing: string[] = []) {
  const calls: unknown[][] = [];
  const perform: WorkbenchPerformers = {
    scrollIntoView: (delayMs, id) => void calls.push(['scrollIntoView', delayMs, id]),
    drawChart: async (surface, drawing) => {
      calls.push(['drawChart', surface, drawing]);
      if (failing.includes(surface)) throw new Error('the canvas is gone');
      return `data:image/png;base64,${surface}`;
    },
    copyReport: async (html, id, selector) => {
      calls.push(['copyReport', html, id, selector]);
      if (copyOutcome instanceof Error) throw copyOutcome;
      return copyOutcome;
    },
    saveFile: (name, type, content) => void calls.push(['saveFile', name, type, content]),
  };
  const dispatched: (WorkbenchAction | 'failed')[] = [];
  const run = (effect: WorkbenchEffect) =>
    runWorkbenchEffect(effect, perform, { report: (a) => void dispatched.push(a), fail: () => void dispatched.push('failed') });
  return { calls, dispatched, run };
}

// Lets every promise that is already settled run its callbacks.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const BAR = [['setSize', 1800, 940]] as [string, ...number[]][];
const PIE = [['setSize', 1520, 880]] as [string, ...number[]][];

describe('charts', () => {
  test('both drawings are started at once and their images go back together under the same report id', async () => {
    const r = recordingPerformers();
    r.run({ type: 'renderCharts', reportId: 7, bar: BAR, pie: PIE });
    expect(r.calls).toEqual([
      ['drawChart', 'bar', BAR],
      ['drawChart', 'pie', PIE],
    ]);
    expect(r.dispatched).toEqual([]);
    await settle();
    expect(r.dispatched).toEqual([
      { type: 'chartImagesRendered', reportId: 7, bar: 'data:image/png;base64,bar', pie: 'data:image/png;base64,pie' },
    ]);
  });

  test('a report without a pie chart sends an empty pie image', async () => {
    const r = recordingPerformers();
    r.run({ type: 'renderCharts', reportId: 8, bar: BAR, pie: null });
    expect(r.calls).toEqual([['drawChart', 'bar', BAR]]);
    await settle();
    expect(r.dispatched).toEqual([
      { type: 'chartImagesRendered', reportId: 8, bar: 'data:image/png;base64,bar', pie: '' },
    ]);
  });

  test.each([
    { name: 'the bar chart', failing: ['bar'], pie: PIE },
    { name: 'the pie chart', failing: ['pie'], pie: PIE },
    { name: 'the only chart', failing: ['bar'], pie: null },
  ])('a drawing of $name that fails is told, and the report goes on without pictures', async ({ failing, pie }) => {
    const r = recordingPerformers('done', failing);
    r.run({ type: 'renderCharts', reportId: 9, bar: BAR, pie });
    await settle();
    expect(r.dispatched).toEqual(['failed', { type: 'chartImagesRendered', reportId: 9, bar: '', pie: '' }]);
  });
});

test('the scroll is handed over with its delay', () => {
  const r = recordingPerformers();
  r.run({ type: 'scrollIntoView', delayMs: 80, elementId: 'region-7' });
  expect(r.calls).toEqual([['scrollIntoView', 80, 'region-7']]);
  expect(r.dispatched).toEqual([]);
});

describe('copy reports its outcome once the clipboard is done', () => {
  test.each(['done', 'fallback'] as const)('%s', async (outcome) => {
    const r = recordingPerformers(outcome);
    r.run({ type: 'copyToClipboard', html: '<!doctype html>…', elementId: 'region-7', reportSelector: '.shown-report' });
    expect(r.calls).toEqual([['copyReport', '<!doctype html>…', 'region-7', '.shown-report']]);
    expect(r.dispatched).toEqual([]);
    await settle();
    expect(r.dispatched).toEqual([{ type: 'copyFinished', state: outcome }]);
  });

  test('a clipboard that fails is told', async () => {
    const r = recordingPerformers(new Error('NotAllowedError'));
    r.run({ type: 'copyToClipboard', html: '<!doctype html>…', elementId: 'region-7', reportSelector: '.shown-report' });
    await settle();
    expect(r.dispatched).toEqual(['failed']);
  });
});

test('a save hands the content over unchanged and reports nothing', () => {
  const r = recordingPerformers();
  const content = '\uFEFF<!doctype html>报告';
  r.run({ type: 'saveFile', fileName: '2025-11-3.html', mimeType: 'text/html;charset=utf-8', content });
  expect(r.calls).toEqual([['saveFile', '2025-11-3.html', 'text/html;charset=utf-8', content]]);
  expect(r.dispatched).toEqual([]);
});
