// Builds album sites from the picture tree in fixture/ with the real program and walks them
// in Chromium as a visitor would: every cell of the index to its menu, every picture of a
// menu to its page, the next buttons from picture to picture, and the previous and next
// buttons from menu to menu round to the index. Fails on any image that does not load, any
// navigation to a missing file, any failed request and any script error.
//
// Then phone_test.mjs looks at the pages on a phone and on a desktop.
//
//   node site_test.mjs --builder <gal_build_site> --pictures <gal_make_pictures>
//                      --program <program folder> --work <folder>
//
// Exit code 77 (a skip for CTest) when Chromium or playwright-core is missing.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { phoneChecks } from './phone_test.mjs';
import { rowChecks } from './row_test.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SKIP = 77;

function option(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) {
    console.error(`missing ${name}`);
    process.exit(2);
  }
  return path.resolve(process.argv[i + 1]);
}
const builder = option('--builder');
const pictures = option('--pictures');
const programDir = option('--program');
const work = option('--work');
const fixture = path.join(here, 'fixture');

function findChromium() {
  const candidates = [];
  if (process.env.CHROMIUM_PATH) candidates.push(process.env.CHROMIUM_PATH);
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser']) candidates.push(path.join(dir, name));
  candidates.push('/usr/bin/chromium');
  return candidates.find((c) => {
    try { fs.accessSync(c, fs.constants.X_OK); return fs.statSync(c).isFile(); } catch { return false; }
  });
}

const executablePath = findChromium();
if (!executablePath) {
  console.log('SKIPPED: no chromium on PATH or at /usr/bin/chromium (apt-get install chromium)');
  process.exit(SKIP);
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log(`SKIPPED: playwright-core is not installed (run npm install in ${here})`);
  process.exit(SKIP);
}

// The list, in the order the user loaded it. With M = 5 the sound opens the second folder.
const LIST = [
  'mare/alba.jpg', 'mare/onde.jpg', 'mare/scogli.gif', 'mare/faro.jpg', 'monti/cima.jpg',
  'suoni/canto.wav', 'monti/lago.bmp', 'monti/bosco.jpg', 'monti/neve.gif', 'citta/piazza.jpg',
  'citta/ponte.jpg',
];
const SITES = [
  { name: 'lower-m4', upper: false, max: 4 },
  { name: 'upper-m4', upper: true, max: 4 },
  { name: 'upper-m9', upper: true, max: 9 },
  { name: 'lower-m5', upper: false, max: 5 },
];

const failures = [];
const visited = new Set();
let navigations = 0;
let imagesChecked = 0;
let linksChecked = 0;
function fail(text) {
  failures.push(text);
  console.log(`FAIL ${text}`);
}

// A file on disk whose every path component has exactly the case given.
function existsExactly(file) {
  const parts = path.resolve(file).split(path.sep).filter(Boolean);
  let dir = path.sep;
  for (let i = 0; i < parts.length; i++) {
    let names;
    try { names = fs.readdirSync(dir); } catch { return false; }
    if (!names.includes(parts[i])) return false;
    dir = path.join(dir, parts[i]);
  }
  return fs.statSync(dir).isFile();
}

function fileOf(url) {
  const u = new URL(url);
  if (u.protocol !== 'file:') return null;
  u.hash = '';
  u.search = '';
  return fileURLToPath(u);
}

function rel(site, url) {
  const file = fileOf(url);
  return file ? path.relative(site.out, file) : url;
}

function buildSite(site) {
  const root = path.join(work, site.name);
  fs.rmSync(root, { recursive: true, force: true });
  const src = path.join(root, 'foto');
  site.out = path.join(root, 'sito');
  fs.cpSync(fixture, src, { recursive: true });
  fs.mkdirSync(site.out, { recursive: true });
  const args = ['--program', programDir, '--page', path.join(site.out, 'index.htm'), '--max', String(site.max),
    '--base', src];
  if (site.upper) args.push('--upper');
  args.push(...LIST.map((f) => path.join(src, f)));
  try {
    execFileSync(builder, args, { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CACHE_HOME: path.join(work, 'cache') } });
  } catch (e) {
    fail(`${site.name}: the build failed (exit code ${e.status})`);
    return false;
  }
  site.index = path.join(site.out, site.upper ? 'INDEX.HTM' : 'index.htm');
  if (!existsExactly(site.index)) {
    fail(`${site.name}: no ${path.basename(site.index)} in ${site.out}`);
    return false;
  }
  site.folders = Math.ceil(LIST.length / site.max);
  return true;
}

function folderName(site, n) {
  const name = 'dir_' + String(n).padStart(4, '0');
  return site.upper ? name.toUpperCase() : name;
}
function menuFile(site, n) {
  return path.join(site.out, folderName(site, n), site.upper ? 'MENU.HTM' : 'menu.htm');
}
function pictureFile(site, n, position) {
  const name = 'img_' + String(position).padStart(3, '0') + '.htm';
  return path.join(site.out, folderName(site, n), site.upper ? name.toUpperCase() : name);
}
function filesIn(site, n) {
  return Math.min(site.max, LIST.length - (n - 1) * site.max);
}

// Every image of the page shown and decoded. The pictures of a menu load lazily, after the
// page's load event: they are given time to arrive, which a busy machine needs.
async function checkImages(site, page) {
  await page
    .waitForFunction(() => Array.from(document.images).every((i) => i.complete), undefined, { timeout: 10000 })
    .catch(() => {});
  const images = await page.$$eval('img', (all) => all.map((i) => ({ src: i.currentSrc || i.src, ok: i.complete && i.naturalWidth > 0 })));
  for (const image of images) {
    imagesChecked++;
    if (!image.ok) fail(`${site.name}: ${rel(site, page.url())}: image ${rel(site, image.src)} did not load`);
  }
  return images.length;
}

// Follows a link of the page as a click, after making sure its target is on disk.
async function follow(site, page, selector, what) {
  const link = page.locator(selector);
  if ((await link.count()) !== 1) {
    fail(`${site.name}: ${rel(site, page.url())}: ${what}: expected one link ${selector}, found ${await link.count()}`);
    return false;
  }
  const href = await link.evaluate((a) => a.href);
  linksChecked++;
  const target = fileOf(href);
  if (!target || !existsExactly(target)) {
    fail(`${site.name}: ${rel(site, page.url())}: ${what} leads to a missing file: ${rel(site, href)}`);
    return false;
  }
  await link.click();
  await page.waitForURL(href, { waitUntil: 'load' });
  await arrived(site, page);
  return true;
}

async function open(site, page, file) {
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await arrived(site, page);
}

async function arrived(site, page) {
  navigations++;
  const url = page.url();
  if (!url.startsWith('file:')) fail(`${site.name}: a navigation ended on ${url}`);
  visited.add(url);
  await checkImages(site, page);
}

function expectAt(site, page, file, what) {
  const now = fileOf(page.url());
  if (now !== file) fail(`${site.name}: ${what}: expected ${path.relative(site.out, file)}, arrived at ${rel(site, page.url())}`);
}

async function walkPictures(site, page, n) {
  const count = filesIn(site, n);
  const tiles = page.locator('#griglia a.foto');
  if ((await tiles.count()) !== count)
    fail(`${site.name}: menu of folder ${n} shows ${await tiles.count()} pictures, the folder holds ${count}`);
  const menu = menuFile(site, n);
  for (let i = 0; i < (await tiles.count()); i++) {
    if (!(await follow(site, page, `#griglia a.foto >> nth=${i}`, `picture ${i + 1}`))) continue;
    expectAt(site, page, pictureFile(site, n, i + 1), `picture ${i + 1} of folder ${n}`);
    const shown = page.locator('#quadro img.foto, #quadro a.file, #quadro video, #quadro audio');
    if ((await shown.count()) !== 1) fail(`${site.name}: ${rel(site, page.url())} shows neither its picture nor its file`);
    const fileLink = page.locator('#quadro a.file');
    if ((await fileLink.count()) === 1) {
      const href = await fileLink.evaluate((a) => a.href);
      linksChecked++;
      if (!existsExactly(fileOf(href))) fail(`${site.name}: ${rel(site, page.url())}: the file link leads to a missing ${rel(site, href)}`);
    }
    await open(site, page, menu);
  }
  // From the first picture page along the next buttons to the end of the folder.
  await open(site, page, pictureFile(site, n, 1));
  for (let position = 1; position < count; position++) {
    if (!(await follow(site, page, '#successiva[href]', `next picture after ${position}`))) return;
    expectAt(site, page, pictureFile(site, n, position + 1), `next picture after ${position} in folder ${n}`);
  }
  // And back along the previous buttons to the first picture.
  for (let position = count; position > 1; position--) {
    if (!(await follow(site, page, 'a[title="Foto precedente"]', `previous picture before ${position}`))) return;
    expectAt(site, page, pictureFile(site, n, position - 1), `previous picture before ${position} in folder ${n}`);
  }
  // Browsing runs on across the folders: the first picture leads back to the folder before.
  if (n === 1) {
    if ((await page.locator('a[title="Foto precedente"]').count()) !== 0)
      fail(`${site.name}: the first picture of the first folder offers a previous picture`);
  } else {
    await page.waitForSelector('a[title="Foto precedente"]', { timeout: 5000 }).catch(() => {});
    if (await follow(site, page, 'a[title="Foto precedente"]', 'previous before the first picture'))
      expectAt(site, page, pictureFile(site, n - 1, filesIn(site, n - 1)), `previous before the first picture of folder ${n}`);
  }
  await open(site, page, pictureFile(site, n, count));
  const next = page.locator('#successiva[href]');
  if (count === site.max) {
    if (await follow(site, page, '#successiva[href]', 'next after the last picture')) {
      const expected = n === site.folders ? site.index : pictureFile(site, n + 1, 1);
      expectAt(site, page, expected, `next after the last picture of folder ${n}`);
    }
  } else if ((await next.count()) !== 0) {
    fail(`${site.name}: the last picture of the partly filled folder ${n} offers a next picture`);
  }
}

async function walkSite(site, page) {
  await open(site, page, site.index);
  const cells = page.locator('td[background] a');
  const cellCount = await cells.count();
  if (cellCount !== site.folders) fail(`${site.name}: the index has ${cellCount} cells for ${site.folders} folders`);
  const menusSeen = new Set();
  for (let i = 0; i < cellCount; i++) {
    await open(site, page, site.index);
    const href = await cells.nth(i).evaluate((a) => a.href);
    if (!/\/menu\.htm$/i.test(new URL(href).pathname)) {
      // A folder whose first file is a sound or a film: its cell opens that file.
      linksChecked++;
      if (!existsExactly(fileOf(href))) fail(`${site.name}: cell ${i + 1} leads to a missing ${rel(site, href)}`);
      continue;
    }
    if (!(await follow(site, page, `td[background] a >> nth=${i}`, `cell ${i + 1}`))) continue;
    const n = Number(/_(\d{4})\//.exec(new URL(page.url()).pathname)?.[1]);
    menusSeen.add(n);
    await walkPictures(site, page, n);
  }
  // Menu to menu: from the index through the first cell, forwards round to the index, then
  // through the last cell backwards round to the index.
  const viaCell = async (i, n) => {
    await open(site, page, site.index);
    const href = await cells.nth(i).evaluate((a) => a.href);
    if (/\/menu\.htm$/i.test(new URL(href).pathname)) await follow(site, page, `td[background] a >> nth=${i}`, `cell ${i + 1}`);
    else await open(site, page, menuFile(site, n));  // a sound opens the folder: its cell plays it
    expectAt(site, page, menuFile(site, n), `cell ${i + 1}`);
  };
  await viaCell(0, 1);
  for (let n = 2; n <= site.folders + 1; n++) {
    if (!(await follow(site, page, 'a[title="Cartella successiva"]', `next folder from ${n - 1}`))) break;
    expectAt(site, page, n > site.folders ? site.index : menuFile(site, n), `next folder from ${n - 1}`);
    if (n <= site.folders && !menusSeen.has(n)) {
      menusSeen.add(n);
      await walkPictures(site, page, n);
      await open(site, page, menuFile(site, n));
    }
  }
  await viaCell(cellCount - 1, site.folders);
  for (let n = site.folders - 1; n >= 0; n--) {
    if (!(await follow(site, page, 'a[title="Cartella precedente"]', `previous folder from ${n + 1}`))) break;
    expectAt(site, page, n === 0 ? site.index : menuFile(site, n), `previous folder from ${n + 1}`);
  }
  await open(site, page, menuFile(site, 1));
  if (await follow(site, page, 'a[title="Pagina iniziale"]', 'up from folder 1')) expectAt(site, page, site.index, 'up from folder 1');
}

fs.mkdirSync(work, { recursive: true });
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  // The sites are built one after the other and walked side by side, each in a context of its own.
  const built = SITES.filter((site) => buildSite(site));
  await Promise.all(built.map(async (site) => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    page.setDefaultTimeout(15000);
    page.on('requestfailed', (r) => fail(`${site.name}: request failed: ${rel(site, r.url())} (${r.failure()?.errorText})`));
    page.on('pageerror', (e) => fail(`${site.name}: ${rel(site, page.url())}: script error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') fail(`${site.name}: ${rel(site, page.url())}: console: ${m.text()}`); });
    try {
      await walkSite(site, page);
    } catch (e) {
      fail(`${site.name}: ${e.message.split('\n')[0]}`);
    }
    await context.close();
    console.log(`${site.name}: ${site.folders} folders walked`);
  }));
  await phoneChecks({ browser, builder, pictures, programDir, work, fixture, fail, log: (text) => console.log(text) });
  await rowChecks({ browser, builder, programDir, work, fixture, fail, log: (text) => console.log(text) });
} finally {
  await browser.close();
}

console.log(`browser test: ${SITES.length} sites, ${visited.size} pages visited (${navigations} navigations), ` +
  `${imagesChecked} images checked, ${linksChecked} links followed, ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
