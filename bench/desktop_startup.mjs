// Start-up of corvana-desktop: from the program's start to its window on
// screen, the page loaded, and the workbench drawn in it (the program's own
// --measure-start figures), on an X server of its own, several runs.
//   node bench/desktop_startup.mjs --desktop build/native/corvana-desktop [--runs 7]
import { spawnSync } from 'node:child_process';
import path from 'node:path';

import { makeHome, startXvfb } from '../e2e/desktop_host.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const desktop = path.resolve(arg('--desktop', 'build/native/corvana-desktop'));
const runs = Number(arg('--runs', '7'));

const x = await startXvfb();
const home = makeHome();
const figures = { window: [], page: [], workbench: [] };
try {
  for (let i = 0; i < runs; i++) {
    const r = spawnSync(desktop, ['--measure-start'], { env: home.env(x.display), encoding: 'utf8', timeout: 30000 });
    for (const line of r.stdout.split('\n')) {
      const m = line.match(/^(\w+) ([\d.]+) ms$/);
      if (m) figures[m[1]].push(Number(m[2]));
    }
    if (figures.workbench.length !== i + 1) throw new Error(`run ${i + 1} showed no workbench: ${r.stdout}${r.stderr}`);
  }
} finally {
  x.stop();
  await home.remove();
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`corvana-desktop start-up, median of ${runs} runs (first run included):`);
for (const [name, values] of Object.entries(figures)) {
  console.log(`  ${name.padEnd(9)} ${median(values).toFixed(0).padStart(5)} ms   (min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)})`);
}
const target = median(figures.workbench) <= 1000 ? 'within' : 'OVER';
console.log(`  the workbench on screen: ${target} the 1 s target`);
