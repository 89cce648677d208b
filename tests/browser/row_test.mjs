// "Max. immagini per riga" on the index page: at most that many cells a line on a desktop
// (1280 x 800), exactly that many where the width holds them, fewer only on a phone
// (390 x 844) where it does not.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const CELLS = 12;

// The cells of the index page counted by the line they stand on.
async function cellsPerLine(page) {
  return page.evaluate(() => {
    const lines = new Map();
    for (const cell of document.querySelectorAll('center > table > tbody > tr > td')) {
      const top = Math.round(cell.getBoundingClientRect().top);
      lines.set(top, (lines.get(top) || 0) + 1);
    }
    return [...lines.keys()].sort((a, b) => a - b).map((top) => lines.get(top));
  });
}

export async function rowChecks({ browser, builder, programDir, work, fixture, fail, log }) {
  const root = path.join(work, 'rows');
  fs.rmSync(root, { recursive: true, force: true });
  const photo = path.join(fixture, 'mare', 'alba.jpg');
  for (const perRow of [1, 3, 5]) {
    const out = path.join(root, `per-row-${perRow}`);
    fs.mkdirSync(out, { recursive: true });
    // One file a folder: a cell each.
    execFileSync(builder, ['--program', programDir, '--page', path.join(out, 'index.htm'), '--max', '1',
      '--per-row', String(perRow), ...Array(CELLS).fill(photo)], { stdio: ['ignore', 'ignore', 'inherit'] });
    for (const [device, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844 }]]) {
      const context = await browser.newContext({ viewport });
      const page = await context.newPage();
      await page.goto(pathToFileURL(path.join(out, 'index.htm')).href);
      const lines = await cellsPerLine(page);
      await context.close();
      const total = lines.reduce((a, b) => a + b, 0);
      const widest = Math.max(...lines);
      const where = `${perRow} per row on a ${device}: lines of ${lines.join(', ')}`;
      if (total !== CELLS) fail(`${where}: ${total} cells instead of ${CELLS}`);
      if (widest > perRow) fail(`${where}: more than ${perRow} a line`);
      if (device === 'desktop' && lines[0] !== perRow) fail(`${where}: the first line is not full`);
      if (device === 'phone' && perRow >= 3 && widest >= perRow) fail(`${where}: a phone cannot hold ${perRow} cells a line`);
      log(`rows: ${where}`);
    }
  }
}
