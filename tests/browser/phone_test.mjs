// The sites as a visitor sees them on a phone (390 x 844) and on a desktop (1280 x 800),
// served over HTTP as a web server would: what a menu of nine camera photos transfers, the
// previews and screen images of every kind of picture, pages that fit the width, the keys
// and the swipes, the titles, the language, the still title on request, the cells without
// their button image, and the original behind each picture page.

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const PHONE = { width: 390, height: 844 };
const DESKTOP = { width: 1280, height: 800 };
const MENU_BUDGET = 1.5e6;  // bytes a phone may load for a menu of nine photos
const TYPES = { '.htm': 'text/html; charset=utf-8', '.js': 'text/javascript', '.jpg': 'image/jpeg', '.gif': 'image/gif' };

function run(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${path.basename(command)} ${args.join(' ')}: exit ${code}`))));
  });
}

function hasCommand(name) {
  return (process.env.PATH || '').split(path.delimiter).some((dir) => {
    try { fs.accessSync(path.join(dir, name), fs.constants.X_OK); return true; } catch { return false; }
  });
}

// Serves a folder as a plain web server does: files by their exact names, 404 otherwise.
function serve(root) {
  const server = http.createServer((req, res) => {
    const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://here').pathname));
    let stat = null;
    try { stat = fs.statSync(file); } catch { /* missing */ }
    if (!file.startsWith(root + path.sep) || !stat || !stat.isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream', 'Content-Length': stat.size });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Luminance contrast of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const lum = (css) => {
    const [r, g, bl] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

export async function phoneChecks({ browser, builder, pictures, programDir, work, fixture, fail, log }) {
  const root = path.join(work, 'phone');
  fs.rmSync(root, { recursive: true, force: true });
  const src = path.join(root, 'foto');
  fs.mkdirSync(src, { recursive: true });

  // Nine photos of a camera, a TIF and a HEIC among them; then a folder of other files.
  const photos = [];
  const making = [];
  for (let i = 1; i <= 8; i++) {
    const name = path.join(src, i === 8 ? 'scansione.tif' : `foto_${i}.jpg`);
    photos.push(name);
    making.push(run(pictures, ['photo', '4000', '3000', String(i), name]));
  }
  const heicSource = path.join(root, 'per_heic.jpg');
  making.push(run(pictures, ['photo', '4000', '3000', '9', heicSource]));
  await Promise.all(making);
  let heic = path.join(src, 'telefono.heic');
  if (hasCommand('heif-enc')) {
    await run('heif-enc', ['-q', '40', heicSource, '-o', heic]);
  } else {
    log('SKIPPED: the HEIC of the phone menu: heif-enc is not installed (apt-get install libheif-examples); a JPEG takes its place');
    heic = path.join(src, 'telefono.jpg');
    fs.renameSync(heicSource, heic);
  }
  photos.push(heic);
  const others = [path.join(src, 'film.mpeg'), path.join(src, 'canto.wav'), path.join(src, 'alba.jpg'), path.join(src, 'ultima.jpg'),
    path.join(src, 'disegno.wmf')];
  await run(pictures, ['metafile', others[4]]);
  fs.writeFileSync(others[0], Buffer.concat([Buffer.from([0, 0, 1, 0xba]), Buffer.alloc(4096, 0x47)]));
  fs.copyFileSync(path.join(fixture, 'suoni', 'canto.wav'), others[1]);
  fs.copyFileSync(path.join(fixture, 'mare', 'alba.jpg'), others[2]);
  fs.copyFileSync(path.join(fixture, 'citta', 'ponte.jpg'), others[3]);

  // A site of 3,000 files: 334 folders, 334 cells on the index.
  const many = path.join(root, 'tremila');
  fs.mkdirSync(many);
  const manyFiles = [];
  for (let i = 1; i <= 3000; i++) {
    const name = path.join(many, `f${String(i).padStart(4, '0')}.jpg`);
    fs.copyFileSync(path.join(fixture, 'citta', 'piazza.jpg'), name);
    manyFiles.push(name);
  }

  const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CACHE_HOME: path.join(root, 'cache') };
  const build = (out, files) => {
    fs.mkdirSync(out, { recursive: true });
    execFileSync(builder, ['--program', programDir, '--page', path.join(out, 'index.htm'), '--max', '9', '--base', src + '/', ...files],
      { stdio: ['ignore', 'inherit', 'inherit'], env });
  };
  try {
    build(path.join(root, 'sito'), [...photos, ...others]);
    build(path.join(root, 'grande'), manyFiles);
  } catch (e) {
    fail(`phone: a build failed (exit code ${e.status})`);
    return;
  }

  const server = await serve(root);
  const base = `http://127.0.0.1:${server.address().port}`;
  const newPage = async (viewport, extra = {}) => {
    const context = await browser.newContext({ viewport, ...extra });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    page.on('pageerror', (e) => fail(`phone: ${page.url()}: script error: ${e.message}`));
    return { context, page };
  };
  const name = (url) => url.replace(base, '');

  try {
    // What the phone loads for the menu of nine photos before its load event.
    {
      const { context, page } = await newPage(PHONE, { isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
      const requests = [];
      // A navigation by the arrows below aborts what the page still loads; nothing else fails.
      page.on('requestfailed', (r) => {
        if (r.failure()?.errorText !== 'net::ERR_ABORTED') fail(`phone: request failed: ${name(r.url())} (${r.failure()?.errorText})`);
      });
      page.on('response', (r) => { if (r.status() !== 200) fail(`phone: ${name(r.url())}: HTTP ${r.status()}`); requests.push(r.url()); });
      await page.goto(`${base}/sito/dir_0001/menu.htm`, { waitUntil: 'load' });
      const bytes = await page.evaluate(() => {
        const nav = performance.getEntriesByType('navigation')[0];
        let sum = nav.transferSize;
        for (const r of performance.getEntriesByType('resource')) if (r.responseEnd <= nav.loadEventStart) sum += r.transferSize;
        return sum;
      });
      log(`browser test: menu of nine 4000x3000 photos at 390x844: ${bytes} bytes before its load event (at most ${MENU_BUDGET})`);
      if (!(bytes > 0 && bytes <= MENU_BUDGET)) fail(`phone: the menu of nine photos transfers ${bytes} bytes before its load event`);
      for (const url of requests)
        if (/img_00\d\.(jpg|tif|eic)$/i.test(url)) fail(`phone: the menu loads an original: ${name(url)}`);
      // Every tile once scrolled into view: each preview decoded, the TIF's and the HEIC's too.
      await page.evaluate(async () => {
        for (let y = 0; y <= document.documentElement.scrollHeight; y += 300) {
          window.scrollTo(0, y);
          await new Promise((r) => setTimeout(r, 60));
        }
      });
      await page.waitForFunction(() => [...document.images].every((i) => i.complete));
      const everything = await page.evaluate(() => performance.getEntriesByType('resource').reduce((sum, r) => sum + r.transferSize,
        performance.getEntriesByType('navigation')[0].transferSize));
      log(`browser test: the same menu with all nine tiles scrolled into view: ${everything} bytes`);
      if (everything > MENU_BUDGET) fail(`phone: the menu of nine photos transfers ${everything} bytes once scrolled through`);
      const tiles = await page.$$eval('#griglia a.foto img', (all) => all.map((i) => ({ src: i.src, ok: i.naturalWidth > 0, lazy: i.loading })));
      if (tiles.length !== 9) fail(`phone: the menu shows ${tiles.length} tiles for nine photos`);
      tiles.forEach((t, i) => {
        if (!t.ok) fail(`phone: tile ${i + 1} did not load: ${name(t.src)}`);
        if (!/_anteprima\.jpg$/.test(t.src)) fail(`phone: tile ${i + 1} shows ${name(t.src)}, not its preview`);
        if (t.lazy !== 'lazy') fail(`phone: tile ${i + 1} is not loaded lazily`);
      });
      const all = await page.$$eval('img', (imgs) => imgs.filter((i) => !(i.naturalWidth > 0)).map((i) => i.src));
      for (const src of all) fail(`phone: image not loaded: ${name(src)}`);

      // Arrows on a menu: next folder, previous folder, up to the index.
      for (const [key, expected] of [['ArrowRight', '/sito/dir_0002/menu.htm'], ['ArrowLeft', '/sito/dir_0001/menu.htm'], ['ArrowUp', '/sito/index.htm']]) {
        await Promise.all([page.waitForURL(`${base}${expected}`), page.keyboard.press(key)]);
      }
      await context.close();
    }

    // Picture pages: the screen image, sized before it loads; the original behind a plain link.
    {
      const { context, page } = await newPage(PHONE, { isMobile: true, hasTouch: true });
      for (const [position, original] of [[1, 'img_001.jpg'], [8, 'img_008.tif'], [9, path.extname(heic) === '.heic' ? 'img_009.eic' : 'img_009.jpg']]) {
        const url = `${base}/sito/dir_0001/img_00${position}.htm`;
        await page.goto(url, { waitUntil: 'load' });
        const shown = await page.$eval('#quadro img.foto', (i) => ({ src: i.src, ok: i.complete && i.naturalWidth > 0, w: i.width, nw: i.naturalWidth }))
          .catch(() => null);
        if (!shown || !shown.ok || !/_schermo\.jpg$/.test(shown.src)) fail(`phone: picture ${position} does not show its screen image (${JSON.stringify(shown)})`);
        const href = await page.$eval('#originale', (a) => a.href).catch(() => null);
        if (!href || !href.endsWith(`/sito/dir_0001/${original}`)) fail(`phone: picture ${position}: the original is not linked (${href})`);
        else {
          const response = await page.request.get(href);
          const size = fs.statSync(path.join(root, 'sito', 'dir_0001', original)).size;
          if (response.status() !== 200 || (await response.body()).length !== size) fail(`phone: picture ${position}: the original cannot be fetched whole`);
        }
      }
      // The metafile is shown through its JPEG image, which is its preview as well.
      await page.goto(`${base}/sito/dir_0002/img_005.htm`, { waitUntil: 'load' });
      const metafile = await page.$eval('#quadro img.foto', (i) => ({ src: i.src, ok: i.complete && i.naturalWidth > 0 })).catch(() => null);
      if (!metafile || !metafile.ok || !/img_005_anteprima\.jpg$/.test(metafile.src)) fail(`phone: the WMF page shows ${JSON.stringify(metafile)}`);
      // The film (.mpeg, damaged: no poster, no web version) shows the film icon in its tile,
      // known as a film by its name, and on its page.
      await page.goto(`${base}/sito/dir_0002/menu.htm`, { waitUntil: 'load' });
      const filmTile = page.locator('#griglia a.foto').first();
      await page.waitForFunction(() => /film-1a\.jpg$/.test(document.querySelector('#griglia a.foto img').src), null, { timeout: 5000 })
        .catch(() => {});
      const film = await filmTile.evaluate((a) => ({ icon: a.querySelector('img').src, caption: a.querySelector('small').textContent }));
      // Its caption is the album's story's (the file's name); its icon is a film's.
      if (!/film-1a\.jpg$/.test(film.icon) || film.caption === '') fail(`phone: the .mpeg tile shows ${JSON.stringify(film)}`);
      await page.goto(`${base}/sito/dir_0002/img_001.htm`, { waitUntil: 'load' });
      await page.waitForSelector('#quadro a.file img', { timeout: 5000 }).catch(() => {});
      const filmPage = await page.$eval('#quadro a.file img', (i) => i.src).catch(() => '');
      if (!/film-1a\.jpg$/.test(filmPage)) fail(`phone: the .mpeg page shows ${filmPage || 'no file link'}`);

      // Swipes on a picture page of the large site, and its title.
      await page.goto(`${base}/grande/dir_0002/img_003.htm`, { waitUntil: 'load' });
      const title = await page.title();
      if (title !== 'Cartella 2 - Foto 3') fail(`phone: the picture page is titled "${title}"`);
      const cdp = await context.newCDPSession(page);
      const swipe = async (from, to) => {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from, y: 400 }] });
        for (let k = 1; k <= 5; k++)
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from + ((to - from) * k) / 5, y: 402 }] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      };
      await Promise.all([page.waitForURL(`${base}/grande/dir_0002/img_004.htm`), swipe(320, 60)]);
      await Promise.all([page.waitForURL(`${base}/grande/dir_0002/img_003.htm`), swipe(60, 320)]);
      await context.close();
    }

    // Nothing wider than the window, at both sizes, on the index, a menu and a picture page.
    for (const [label, viewport] of [['390x844', PHONE], ['1280x800', DESKTOP]]) {
      const { context, page } = await newPage(viewport, viewport === PHONE ? { isMobile: true, hasTouch: true } : {});
      for (const url of ['/sito/index.htm', '/sito/dir_0001/menu.htm', '/sito/dir_0001/img_001.htm', '/sito/dir_0001/img_008.htm',
        '/sito/dir_0002/menu.htm', '/sito/dir_0002/img_001.htm', '/grande/index.htm', '/grande/dir_0334/menu.htm',
        '/grande/dir_0200/img_005.htm']) {
        await page.goto(`${base}${url}`, { waitUntil: 'load' });
        const fit = await page.evaluate(() => {
          const width = document.documentElement.clientWidth;
          const outside = [];
          for (const el of document.querySelectorAll('body *')) {
            const box = el.getBoundingClientRect();
            if (box.width === 0 && box.height === 0) continue;
            if (box.left < -0.5 || box.right > width + 0.5)
              outside.push(`<${el.tagName.toLowerCase()}${el.id ? ' id=' + el.id : ''}${el.className ? ' class=' + el.className : ''}> ${Math.round(box.left)}..${Math.round(box.right)}`);
          }
          return { scroll: document.documentElement.scrollWidth, inner: window.innerWidth, width, outside, lang: document.documentElement.lang };
        });
        if (fit.scroll > fit.inner) fail(`${label}: ${url} scrolls sideways: ${fit.scroll} > ${fit.inner}`);
        for (const o of fit.outside.slice(0, 5)) fail(`${label}: ${url}: outside the window: ${o}`);
        if (fit.lang !== 'it') fail(`${label}: ${url} has lang="${fit.lang}"`);
      }
      // The index's cells reflow into the width: several to a row, every one inside it.
      await page.goto(`${base}/grande/index.htm`, { waitUntil: 'load' });
      const rows = await page.$$eval('td[background]', (cells) => new Set(cells.map((c) => Math.round(c.getBoundingClientRect().top))).size);
      const cells = await page.locator('td[background]').count();
      if (cells !== 334) fail(`${label}: the large index has ${cells} cells`);
      log(`browser test: ${label}: the index of 3,000 files shows its ${cells} cells in ${rows} rows`);
      if (rows >= cells) fail(`${label}: the index shows one cell to a row`);
      await context.close();
    }

    // The title stands still for a visitor who asked for less motion, and moves otherwise.
    for (const reducedMotion of ['reduce', 'no-preference']) {
      const { context, page } = await newPage(DESKTOP, { reducedMotion });
      await page.goto(`${base}/sito/index.htm`, { waitUntil: 'load' });
      const marquee = page.locator('.testo-titolo .titolo');
      await page.waitForTimeout(300);
      const first = await marquee.screenshot();
      await page.waitForTimeout(800);
      const second = await marquee.screenshot();
      const still = first.equals(second);
      if (still !== (reducedMotion === 'reduce')) fail(`the title ${still ? 'stands still' : 'moves'} with prefers-reduced-motion: ${reducedMotion}`);
      await context.close();
    }

    // Without the button image (a build ended early) the cells' labels stay readable.
    fs.renameSync(path.join(root, 'sito', 'pulsante.jpg'), path.join(root, 'pulsante.jpg'));
    {
      const { context, page } = await newPage(PHONE);
      await page.goto(`${base}/sito/index.htm`, { waitUntil: 'load' });
      const colours = await page.$$eval('td[background]', (cells) => cells.map((c) => [getComputedStyle(c).backgroundColor, getComputedStyle(c.querySelector('a')).color]));
      for (const [background, text] of colours) {
        const ratio = contrast(background, text);
        if (!(ratio >= 4.5)) fail(`a cell without its button image: ${text} on ${background}, contrast ${ratio.toFixed(2)}`);
      }
      if (colours.length === 0) fail('the index has no cells');
      await context.close();
    }
  } catch (e) {
    fail(`phone: ${e.message.split('\n')[0]}`);
  } finally {
    server.close();
  }
}
