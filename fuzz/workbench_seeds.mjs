// Writes the seeds of the workbench fuzzer (fuzz/fuzz_workbench.cpp) into
// fuzz/corpus/: action sequences that reach a shown daily report, a shown
// weekly report with its chart, and a mode switch while a daily file is still
// being read. From there the fuzzer's mutations explore the neighbourhood.
//   node fuzz/workbench_seeds.mjs
//
// The target reads its input through libFuzzer's FuzzedDataProvider: numbers
// and flags from the end of the input, one byte each for the small ranges
// used here, and texts from the start, each ended by a backslash and another
// character. This script writes the steps in the order in which the target
// reads them; when the target changes that order, change this script too and
// run it again.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const CORPUS = path.join(path.dirname(fileURLToPath(import.meta.url)), 'corpus');

// In the target's order.
const SLOTS = ['roster', 'dailyDelivery', 'dailyAfterSales', 'dailyLowScore', 'dailyLfp', 'dailyFaultRepair', 'stats', 'details'];
const MODES = ['daily', 'delivery', 'afterSales', 'opinions'];
const NAMES = ['a.csv', 'b.csv', '名单.csv', ''];
const DATES = ['2025-11-03', '2025-11-02', '2025-06-02', '2025-06-08', '', 'x'];
const ACTION = { switchMode: 0, startSlotLoad: 1, finishSlotLoad: 2, setReportDate: 4, generate: 8, chartImages: 9 };
const SLOT_SAMPLE = 2; // fileBytes: the sample made for the slot

class Input {
  front = [];
  back = []; // in the order read, i.e. from the input's end backwards

  number(value) {
    this.back.push(value);
  }

  text(value) {
    for (const byte of Buffer.from(value, 'utf8')) {
      this.front.push(byte);
      if (byte === 0x5c) this.front.push(byte); // a backslash stands for itself when doubled
    }
    this.front.push(0x5c, 0x41); // the end of the text
  }

  bytes() {
    return Buffer.from([...this.front, ...[...this.back].reverse()]);
  }
}

function step(input, slot, action) {
  input.number(SLOTS.indexOf(slot));
  input.number(ACTION[action]);
}

function switchMode(input, mode) {
  step(input, 'roster', 'switchMode');
  input.number(MODES.indexOf(mode));
}

function startSlotLoad(input, slot) {
  step(input, slot, 'startSlotLoad');
}

// A load of the sample made for the slot, unchanged, under one of the
// target's file names; `startedIn` unless the load started in the current mode.
function finishSlotLoad(input, slot, fileName, startedIn) {
  step(input, slot, 'finishSlotLoad');
  if (startedIn === undefined) {
    input.number(1);
  } else {
    input.number(0);
    input.number(MODES.indexOf(startedIn));
  }
  input.number(1);
  input.number(NAMES.indexOf(fileName));
  input.number(1); // read
  input.number(SLOT_SAMPLE);
  input.number(0); // not cut
  input.number(0); // nothing added
}

function setReportDate(input, date) {
  step(input, 'roster', 'setReportDate');
  input.number(1);
  input.number(DATES.indexOf(date));
}

function dailyReport(input) {
  for (const slot of SLOTS.slice(0, 6)) finishSlotLoad(input, slot, 'a.csv');
  setReportDate(input, '2025-11-03');
}

const SEEDS = {
  workbench_daily_report(input) {
    dailyReport(input);
  },
  workbench_weekly_report(input) {
    switchMode(input, 'delivery');
    finishSlotLoad(input, 'stats', 'a.csv');
    finishSlotLoad(input, 'details', 'b.csv');
    step(input, 'roster', 'generate');
    step(input, 'roster', 'chartImages');
    input.text('data:image/png;base64,QkFS');
  },
  // A daily file still being read when the tool changes, finishing there.
  workbench_switch_while_loading(input) {
    dailyReport(input);
    startSlotLoad(input, 'dailyFaultRepair');
    switchMode(input, 'delivery');
    finishSlotLoad(input, 'dailyFaultRepair', 'b.csv', 'daily');
    switchMode(input, 'daily');
  },
};

for (const [name, write] of Object.entries(SEEDS)) {
  const input = new Input();
  write(input);
  writeFileSync(path.join(CORPUS, name), input.bytes());
  console.log(path.join('fuzz', 'corpus', name));
}
