// Writes one generated case to a folder for a closer look:
//   node e2e/reference_daily/dump_case.mjs <seed> <folder> [<corvana-report>]
// The folder receives the six CSV files, expected.json (the model's answer)
// and, with a command given, actual.json and the command line.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { generateCase } from './generate.mjs';
import { expected, runCommand, writeCase } from './run.mjs';

const [seedText, dir, cli] = process.argv.slice(2);
const c = generateCase(Number(seedText));
writeCase(dir, c.texts);
writeFileSync(join(dir, 'expected.json'), JSON.stringify(expected(c), null, 1) + '\n');
writeFileSync(join(dir, 'tables.json'), JSON.stringify(c.tables, null, 1) + '\n');
if (cli) {
  const run = runCommand(cli, dir, c.texts, c.dateText);
  writeFileSync(join(dir, 'actual.json'), JSON.stringify(run.output, null, 1) + '\n');
  writeFileSync(join(dir, 'command.txt'), [cli, ...run.args].join(' ') + '\n');
}
console.log(`date ${c.dateText}`);
