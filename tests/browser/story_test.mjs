// Builds an album of two folders of tagged photos (metadata written by exiv2 through
// gal_make_pictures) and looks at what it tells a visitor, at 390x844 and 1280x800, in
// both letter cases: every index cell's cover and folder names; the menus' groups and
// captions; the picture page's caption, date, camera line and download name; next and
// previous across the folders by button and key; the slideshow; the layout shift of a
// picture page; axe-core over the three kinds of page; and, with JavaScript off, a menu's
// links to its pages and a page's image and next link. Screenshots go to <work>/screens.
//
//   node story_test.mjs --builder <gal_build_site> --pictures <gal_make_pictures>
//                       --program <program folder> --work <folder>
//
// Exit code 77 (a skip for CTest) when Chromium, playwright-core or axe-core is missing.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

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

const executablePath = [process.env.CHROMIUM_PATH, '/usr/bin/chromium', '/usr/bin/chromium-browser']
  .filter(Boolean).find((c) => { try { return fs.statSync(c).isFile(); } catch { return false; } });
if (!executablePath) {
  console.log('SKIPPED: no chromium');
  process.exit(SKIP);
}
let chromium, axeSource;
try {
  ({ chromium } = await import('playwright-core'));
  axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
} catch {
  console.log(`SKIPPED: playwright-core or axe-core is not installed (run npm install in ${here})`);
  process.exit(SKIP);
}

const failures = [];
let checks = 0;
function fail(text) {
  failures.push(text);
  console.log(`FAIL ${text}`);
}
function expect(ok, text) {
  checks++;
  if (!ok) fail(text);
}
function expectEqual(actual, wanted, text) {
  expect(JSON.stringify(actual) === JSON.stringify(wanted),
    `${text}: expected ${JSON.stringify(wanted)}, got ${JSON.stringify(actual)}`);
}

// The trip: M = 3, so the first album holds a photo of Famiglia and two of Dolomiti, the
// second a PDF, a photo of Dolomiti and one of Famiglia.
const FILES = [
  { name: 'Famiglia/IMG_0001.JPG', seed: 1, tags: ['Xmp.dc.description=Cena in famiglia',
    'Exif.Photo.DateTimeOriginal=2024:07:07 20:15:00', 'Exif.GPSInfo.GPSLatitude=46/1 41/1 5/1',
    'Exif.Photo.BodySerialNumber=SERIALE0042'] },
  { name: 'Dolomiti/Lago di Braies.jpeg', seed: 2, tags: ["Exif.Image.ImageDescription=Il lago all'alba",
    'Exif.Photo.DateTimeOriginal=2024:07:03 10:28:00', 'Exif.Photo.OffsetTimeOriginal=+02:00',
    'Exif.Image.Make=Canon', 'Exif.Image.Model=Canon EOS R6', 'Exif.Photo.ExposureTime=1/250',
    'Exif.Photo.FNumber=8/1', 'Exif.Photo.ISOSpeedRatings=100', 'Exif.Photo.FocalLength=24/1'] },
  { name: 'Dolomiti/IMG_1234.JPG', seed: 3, tags: ['Exif.Photo.DateTimeOriginal=2024:07:05 09:00:00',
    'Exif.Image.ImageDescription=OLYMPUS DIGITAL CAMERA'] },
  { name: 'Dolomiti/diario.pdf', pdf: true },
  { name: 'Dolomiti/cima.jpg', seed: 4, tags: ['Xmp.dc.description=La cima <b>alta</b> & "bella"',
    'Exif.Photo.DateTimeOriginal=2024:07:06 12:00:00'] },
  { name: 'Famiglia/Nonna Rosa.jpg', seed: 5, tags: [] },
];
const SITES = [{ name: 'story-lower', upper: false }, { name: 'story-upper', upper: true }];
const VIEWPORTS = [{ name: 'phone', width: 390, height: 844, touch: true }, { name: 'laptop', width: 1280, height: 800 }];

function buildSite(site) {
  const root = path.join(work, site.name);
  fs.rmSync(root, { recursive: true, force: true });
  const src = path.join(root, 'viaggio');
  site.out = path.join(root, 'sito');
  fs.mkdirSync(site.out, { recursive: true });
  const listed = [];
  for (const f of FILES) {
    const file = path.join(src, f.name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (f.pdf) {
      fs.writeFileSync(file, '%PDF-1.4\n%%EOF\n');
    } else {
      execFileSync(pictures, ['photo', '1600', '1200', String(f.seed), file]);
      if (f.tags.length) execFileSync(pictures, ['tag', file, ...f.tags]);
    }
    listed.push(file);
  }
  const args = ['--program', programDir, '--page', path.join(site.out, 'index.htm'), '--max', '3', '--base', src];
  if (site.upper) args.push('--upper');
  execFileSync(builder, [...args, ...listed], { stdio: ['ignore', 'inherit', 'inherit'],
    env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CACHE_HOME: path.join(work, 'story-cache') } });
  site.c = (name) => (site.upper ? name.toUpperCase() : name);
  site.file = (...parts) => path.join(site.out, ...parts.map(site.c));
  site.url = (...parts) => pathToFileURL(site.file(...parts)).href;
}

// No position, serial number or owner in anything the build wrote but the copies, which
// are the user's files as they are.
function privateDataStaysOut(site) {
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
  for (const file of walk(site.out)) {
    if (/\/img_\d{3}\.(?!htm$)[^./_]+$/i.test(file)) continue;
    const bytes = fs.readFileSync(file, 'latin1');
    expect(!bytes.includes('SERIALE0042') && !bytes.includes('GPS'), `${site.name}: private data in ${file}`);
  }
}

async function axeCheck(site, page, what) {
  await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(async () => await window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  expect(bad.length === 0, `${site.name} ${what}: axe: ${bad.map((v) => `${v.id} (${v.impact}) ${v.nodes.map((n) => n.target).join(' ')}`).join('; ')}`);
}

async function shot(page, name) {
  fs.mkdirSync(path.join(work, 'screens'), { recursive: true });
  await page.screenshot({ path: path.join(work, 'screens', `${name}.png`), fullPage: false });
}

async function allImagesLoaded(page) {
  await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete), undefined, { timeout: 10000 }).catch(() => {});
}

async function withScripts(browser, site, vp) {
  const context = await browser.newContext({ viewport: { width: vp.width, height: vp.height }, hasTouch: !!vp.touch,
    isMobile: !!vp.touch, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const tag = `${site.name} ${vp.name}`;

  // The index: a cover and the folders' names for each cell.
  await page.goto(site.url('index.htm'), { waitUntil: 'load' });
  await page.waitForSelector('.album', { timeout: 5000 }).catch(() => {});
  await allImagesLoaded(page);
  const cells = await page.$$eval('a.album', (all) => all.map((a) => ({
    href: a.getAttribute('href'), cover: a.querySelector('img').naturalWidth,
    names: a.querySelector('.cartelle').textContent, info: a.querySelector('.info').textContent })));
  expectEqual(cells.map((c) => c.href), [site.c('dir_0001/menu.htm'), site.c('dir_0002/menu.htm')], `${tag}: index cells`);
  expectEqual(cells.map((c) => c.names), ['Famiglia, Dolomiti', 'Dolomiti, Famiglia'], `${tag}: index folder names`);
  expect(cells.every((c) => c.cover > 0), `${tag}: a cover did not load`);
  expectEqual(cells.map((c) => c.info), ['3 file \u00B7 3-7 luglio 2024', '3 file \u00B7 6 luglio 2024'], `${tag}: index counts and days`);
  const buttons = await page.$$eval('td[background] a', (all) => all.map((a) => a.textContent.trim()));
  expectEqual(buttons, ['SCELTA  1', 'SCELTA  2'], `${tag}: the cells' lines stay`);
  await shot(page, `${tag.replace(' ', '-')}-index`);
  await axeCheck(site, page, `${vp.name} index`);

  // The menus: groups, captions, days, the document's icon.
  await page.goto(site.url('dir_0001', 'menu.htm'), { waitUntil: 'load' });
  await allImagesLoaded(page);
  expectEqual(await page.$$eval('h2.gruppo', (all) => all.map((h) => h.textContent)), ['Famiglia', 'Dolomiti'], `${tag}: menu groups`);
  expectEqual(await page.$$eval('a.foto small:not(.quando)', (all) => all.map((s) => s.textContent)),
    ['Cena in famiglia', "Il lago all'alba", 'Foto 3'], `${tag}: menu captions (a camera's counter is no name)`);
  expectEqual(await page.$$eval('a.foto img', (all) => all.map((i) => i.alt)),
    ['Cena in famiglia', "Il lago all'alba", 'Foto 3'], `${tag}: menu alt texts`);
  expectEqual(await page.$$eval('a.foto small.quando', (all) => all.map((s) => s.textContent)),
    ['7 luglio 2024', '3 luglio 2024', '5 luglio 2024'], `${tag}: menu days`);
  expectEqual(await page.$eval('.storia', (p) => p.textContent), 'Famiglia, Dolomiti \u00B7 3-7 luglio 2024', `${tag}: menu story`);
  expect(!(await page.evaluate(() => document.body.innerText)).includes('href='), `${tag}: the menu shows its markup for browsers without scripts`);
  await shot(page, `${tag.replace(' ', '-')}-menu`);
  await axeCheck(site, page, `${vp.name} menu`);
  await page.goto(site.url('dir_0002', 'menu.htm'), { waitUntil: 'load' });
  await allImagesLoaded(page);
  expectEqual(await page.$$eval('a.foto small:not(.quando)', (all) => all.map((s) => s.textContent)),
    ['diario', 'La cima <b>alta</b> & "bella"', 'Nonna Rosa'], `${tag}: second menu's captions, markup as text`);
  expect((await page.$$('a.foto b')).length === 0, `${tag}: a caption's markup became markup`);
  expect((await page.$eval('a.foto img', (i) => i.src)).startsWith('data:image/svg+xml'), `${tag}: the PDF has no document icon`);

  // A picture page.
  let cls = 0;
  await page.goto(site.url('dir_0001', 'img_002.htm'), { waitUntil: 'load' });
  await allImagesLoaded(page);
  expectEqual(await page.$eval('h1', (h) => h.textContent), "Il lago all'alba", `${tag}: the page's caption`);
  expectEqual(await page.title(), "Il lago all'alba - Dolomiti", `${tag}: the browser title`);
  expectEqual(await page.$eval('.notizie .quando', (p) => p.textContent), 'mercoled\u00EC 3 luglio 2024, 10:28', `${tag}: the date taken`);
  expectEqual(await page.$eval('.notizie .camera', (p) => p.textContent),
    'Canon EOS R6 \u00B7 1/250 s \u00B7 f/8 \u00B7 ISO 100 \u00B7 24 mm', `${tag}: the camera line`);
  expectEqual(await page.$eval('.notizie .nome', (p) => p.textContent), 'Dolomiti / Lago di Braies.jpeg', `${tag}: the original name`);
  expectEqual(await page.$eval('#originale', (a) => a.getAttribute('download')), 'Lago di Braies.jpeg', `${tag}: the download name`);
  expectEqual(await page.$eval('#quadro img', (i) => i.alt), "Il lago all'alba", `${tag}: the picture's alt text`);
  expect(await page.$eval('#quadro img', (i) => i.naturalWidth > 0), `${tag}: the picture did not load`);
  cls = await page.evaluate(() => new Promise((done) => {
    let sum = 0;
    new PerformanceObserver((list) => { for (const e of list.getEntries()) if (!e.hadRecentInput) sum += e.value; })
      .observe({ type: 'layout-shift', buffered: true });
    setTimeout(() => done(sum), 500);
  }));
  if (vp.name === 'laptop') expect(cls === 0, `${tag}: layout shift ${cls} on a picture page`);
  await shot(page, `${tag.replace(' ', '-')}-picture`);
  await axeCheck(site, page, `${vp.name} picture page`);

  // Next from a folder's last photo: the next folder's first; previous back again.
  await page.goto(site.url('dir_0001', 'img_003.htm'), { waitUntil: 'load' });
  await Promise.all([page.waitForURL(site.url('dir_0002', 'img_001.htm')), page.click('#successiva')]).catch(() => {});
  expectEqual(page.url(), site.url('dir_0002', 'img_001.htm'), `${tag}: next from a folder's last photo`);
  await page.waitForSelector('#precedente', { timeout: 5000 }).catch(() => {});
  await Promise.all([page.waitForURL(site.url('dir_0001', 'img_003.htm')), page.keyboard.press('ArrowLeft')]).catch(() => {});
  expectEqual(page.url(), site.url('dir_0001', 'img_003.htm'), `${tag}: previous (key) from a folder's first photo`);
  await Promise.all([page.waitForURL(site.url('dir_0002', 'img_001.htm')), page.keyboard.press('ArrowRight')]).catch(() => {});
  expectEqual(page.url(), site.url('dir_0002', 'img_001.htm'), `${tag}: next (key) from a folder's last photo`);

  // The slideshow goes on by itself and stops at a key.
  if (vp.name === 'laptop') {
    await page.goto(site.url('dir_0001', 'img_001.htm'), { waitUntil: 'load' });
    await page.click('.presenta');
    await page.waitForURL(site.url('dir_0001', 'img_002.htm'), { timeout: 8000 }).catch(() => {});
    expectEqual(page.url(), site.url('dir_0001', 'img_002.htm'), `${tag}: the slideshow did not advance`);
    expectEqual(await page.$eval('.presenta', (b) => b.getAttribute('aria-pressed')), 'true', `${tag}: the slideshow goes on`);
    await page.keyboard.press('Shift');
    expectEqual(await page.$eval('.presenta', (b) => b.getAttribute('aria-pressed')), 'false', `${tag}: a key stops the slideshow`);
    await page.waitForTimeout(4500);
    expectEqual(page.url(), site.url('dir_0001', 'img_002.htm'), `${tag}: the slideshow went on after a key`);
  }
  expect(errors.length === 0, `${tag}: script errors: ${errors.join('; ')}`);
  await context.close();
}

async function withoutScripts(browser, site) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, javaScriptEnabled: false });
  const page = await context.newPage();
  const tag = `${site.name} without scripts`;
  await page.goto(site.url('dir_0001', 'menu.htm'), { waitUntil: 'load' });
  const links = page.locator('.griglia a:visible');
  const hrefs = await links.evaluateAll((all) => all.map((a) => a.getAttribute('href')));
  expectEqual(hrefs, ['img_001.htm', 'img_002.htm', 'img_003.htm'].map(site.c), `${tag}: the menu's links`);
  await shot(page, `${site.name}-noscript-menu`);
  await Promise.all([page.waitForURL(site.url('dir_0001', 'img_002.htm')), links.nth(1).click()]).catch(() => {});
  expectEqual(page.url(), site.url('dir_0001', 'img_002.htm'), `${tag}: a menu link`);
  const shown = await page.locator('noscript object, noscript img').evaluateAll((all) =>
    all.map((e) => { const r = e.getBoundingClientRect(); return r.width > 100 && r.height > 100; }));
  expect(shown.some(Boolean), `${tag}: the picture page shows no image`);
  await shot(page, `${site.name}-noscript-picture`);
  const next = page.locator('.pulsanti a[title="Foto successiva"]:visible');
  expectEqual(await next.count(), 1, `${tag}: one next link`);
  await Promise.all([page.waitForURL(site.url('dir_0001', 'img_003.htm')), next.click()]).catch(() => {});
  expectEqual(page.url(), site.url('dir_0001', 'img_003.htm'), `${tag}: the next link`);
  const onward = page.locator('.pulsanti a[title="Cartella successiva"]:visible');
  expectEqual(await page.locator('.pulsanti a[title="Foto successiva"]:visible').count(), 0, `${tag}: no next photo in the folder's last`);
  expectEqual(await onward.count(), 1, `${tag}: the folder's last leads on to the next folder`);
  await context.close();
}

const browser = await chromium.launch({ executablePath, args: ['--allow-file-access-from-files'] });
try {
  for (const site of SITES) {
    buildSite(site);
    privateDataStaysOut(site);
    for (const vp of VIEWPORTS) await withScripts(browser, site, vp);
    await withoutScripts(browser, site);
  }
} finally {
  await browser.close();
}
console.log(`story test: ${checks} checks, ${failures.length} failures; screenshots in ${path.join(work, 'screens')}`);
process.exit(failures.length ? 1 : 0);
